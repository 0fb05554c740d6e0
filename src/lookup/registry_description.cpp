/*
 * Describes an extension in two registry steps, from the dotted extension to its class and from
 * the class to its default value, and falls back to a built description when that gives nothing.
 */
#include "lookup/registry_description.h"

#include "platform/literal.h"

namespace kavrun {

Text RegistryDescription(FileTypeRegistry& registry, const Text& extension) {
    return RegisteredDescription(registry, extension).value_or(FallbackDescription(extension));
}

std::optional<Text> RegisteredDescription(FileTypeRegistry& registry, const Text& extension) {
    if (extension.empty()) {
        return std::nullopt;
    }
    const Text fileClass = registry.defaultValue("." + extension);
    Text description = registry.defaultValue(fileClass);
    if (description.empty()) {
        return std::nullopt;
    }
    return description;
}

Text FallbackDescription(const Text& extension) {
    if (extension.empty()) {
        static const Text noFormat = Gbk("无格式文件");
        return noFormat;
    }
    static const Text fileSuffix = Gbk(" 文件");
    // For "doc" this gives "DOC" followed by the GBK suffix.
    return text::upper(extension) + fileSuffix;
}

}  // namespace kavrun
