/*
 * Supplies the store's two fixed-text fields, extension first and annotation second, with their
 * widths, and the index name, which is built once and kept.
 */
#include "schema/extension_schema.h"

#include "platform/literal.h"

namespace kavrun {

std::vector<FieldDescriptor> ExtensionSchema() {
    return {{Gbk("扩展名"), kFixedTextType, kExtensionWidth},
            {Gbk("注释"), kFixedTextType, kAnnotationWidth}};
}

const Text& IndexName() {
    static const Text name = Gbk("澈岚");
    return name;
}

}  // namespace kavrun
