/*
 * Binds the import to the window's dialogs. It asks for the text, reads the duplicate policy from
 * the panel, and runs the import with a reviewer that puts each duplicate to the user as a
 * Yes/No/Cancel box. It then reports the outcome.
 */
#include "window/import_handler.h"

#include <utility>

#include "exchange/import_texts.h"

namespace kavrun {

DuplicateAnswer MessageBoxReviewer::review(const DuplicateQuestion& question) {
    switch (messages_.show(MessageKind::YesNoCancel, DuplicateQuestionText(question))) {
        case MessageAnswer::Yes:
            return DuplicateAnswer::KeepStored;
        case MessageAnswer::No:
            return DuplicateAnswer::ReplaceStored;
        // Cancel or a closed box stops the whole import, not just this record.
        default:
            return DuplicateAnswer::StopImport;
    }
}

void MessageBoxReviewer::recordsChanged() {
    messages_.show(MessageKind::Information, RecordsChangedText());
}

void ShowImportReport(MessageBoxes& messages, const ImportReport& report) {
    if (report.stopped) {
        return;
    }
    messages.show(MessageKind::Information, ImportClosingText(report));
    // The failure warning comes after the closing message, so both show when the write failed.
    if (!report.written) {
        messages.show(MessageKind::Warning, ImportFailureText(report));
    }
}

void ImportRecords(ImportContext& context) {
    std::optional<Text> text = context.input.ask({}, ImportPrompt(), ImportCaption());
    if (!text) {
        return;
    }
    // The panel cannot change while the import runs: its questions are modal.
    const DuplicatePolicy policy = ReadDuplicatePolicy(context.settings);
    MessageBoxReviewer reviewer(context.messages);
    ShowImportReport(context.messages,
                     RunImport(context.database, std::move(*text), policy, reviewer));
}

}  // namespace kavrun
