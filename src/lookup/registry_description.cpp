#include "lookup/registry_description.h"

#include "platform/literal.h"

namespace kavrun {

Text RegistryDescription(FileTypeRegistry& registry, const Text& extension) {
    if (extension.empty()) {
        static const Text noFormat = Gbk("无格式文件");
        return noFormat;
    }
    const Text fileClass = registry.defaultValue("." + extension);
    Text description = registry.defaultValue(fileClass);
    if (description.empty()) {
        static const Text fileSuffix = Gbk(" 文件");
        description = text::upper(extension) + fileSuffix;
    }
    return description;
}

}  // namespace kavrun
