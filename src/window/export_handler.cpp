/*
 * Asks the export form in a Yes/No/Cancel box, copies the records to the clipboard in that form,
 * then tells the outcome as information or a warning.
 */
#include "window/export_handler.h"

namespace kavrun {

void ExportRecords(ExportContext& context) {
    const MessageAnswer form =
        context.messages.show(MessageKind::YesNoCancel, ExportFormQuestion());
    // Cancel or a closed box ends here with nothing copied; Yes picks the readable form, No the
    // exchange form.
    if (form != MessageAnswer::Yes && form != MessageAnswer::No) {
        return;
    }
    const ExportEnd end = CopyRecordsToClipboard(
        context.database, form == MessageAnswer::Yes ? ExportForm::Readable : ExportForm::Exchange,
        context.clipboard);
    context.messages.show(
        end == ExportEnd::Placed ? MessageKind::Information : MessageKind::Warning,
        ExportEndText(end));
}

}  // namespace kavrun
