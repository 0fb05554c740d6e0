/*
 * Fills the annotation box for the extension typed in the extension box, from the extension
 * database or else from the file-type registry.
 */
#include "lookup/extension_lookup.h"

#include "lookup/registry_description.h"
#include "platform/literal.h"
#include "product/product_texts.h"

namespace kavrun {

LookupOutcome ExtensionLookup(LookupContext& context) {
    const Text extension = context.extensionBox.text();
    if (extension == "?") {
        context.annotationBox.setText(HelpText());
        return LookupOutcome::HelpText;
    }
    ExtensionDatabase& database = context.database;
    // The record number is saved before moving to record 1 and searching, and it is restored only
    // on a miss.
    const long long previous = database.RecordNumber();
    database.GoTo(1);
    LookupOutcome outcome = LookupOutcome::Stored;
    if (database.FindByIndex(extension)) {
        context.annotationBox.setText(database.ReadField(kAnnotationField));
    } else {
        static const Text notStored =
            Gbk("暂时未收录该扩展名。下面是系统注册表中关于该扩展名的描述：\r\n\r\n");
        const std::optional<Text> registered = RegisteredDescription(context.registry, extension);
        // On a miss the reply always begins with the not-stored notice; the outcome only tells
        // whether the registry had a description.
        outcome = registered ? LookupOutcome::Registered : LookupOutcome::Unknown;
        context.annotationBox.setText(notStored +
                                      registered.value_or(FallbackDescription(extension)));
        database.GoTo(previous);
    }
    return outcome;
}

}  // namespace kavrun
