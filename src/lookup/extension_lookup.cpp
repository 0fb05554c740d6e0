#include "lookup/extension_lookup.h"

#include "lookup/registry_description.h"
#include "platform/literal.h"
#include "platform/product_texts.h"

namespace kavrun {

void ExtensionLookup(LookupContext& context) {
    const Text extension = context.extensionBox.text();
    if (extension == "?") {
        context.annotationBox.setText(HelpText());
        return;
    }
    ExtensionDatabase& database = context.database;
    const long long previous = database.RecordNumber();
    database.GoTo(1);
    if (database.FindByIndex(extension)) {
        context.annotationBox.setText(database.ReadField(kAnnotationField));
    } else {
        static const Text notStored =
            Gbk("暂时未收录该扩展名。下面是系统注册表中关于该扩展名的描述：\r\n\r\n");
        context.annotationBox.setText(notStored + RegistryDescription(context.registry, extension));
        database.GoTo(previous);
    }
    if (context.cache.keyword != extension) {
        context.link.setAddress({});
    }
}

}  // namespace kavrun
