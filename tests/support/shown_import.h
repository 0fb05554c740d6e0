#pragma once

// An import presented as the main window presents it, on message boxes that
// a test scripts: each manual question a Yes/No/Cancel box (Yes keeps the
// stored record, No replaces it, anything else stops), the notice when the
// records changed meanwhile, then the closing message and the warning of a
// failed write. The window's own handler is held to the same boxes in
// tests/window.

#include <utility>

#include "exchange/import_records.h"
#include "exchange/import_texts.h"
#include "platform/seams.h"

namespace kavrun::testing {

class BoxReviewer : public DuplicateReviewer {
  public:
    explicit BoxReviewer(MessageBoxes& messages) : messages_(messages) {}
    DuplicateAnswer review(const DuplicateQuestion& question) override {
        const MessageAnswer answer =
            messages_.show(MessageKind::YesNoCancel, DuplicateQuestionText(question));
        return answer == MessageAnswer::Yes  ? DuplicateAnswer::KeepStored
               : answer == MessageAnswer::No ? DuplicateAnswer::ReplaceStored
                                             : DuplicateAnswer::StopImport;
    }
    void recordsChanged() override {
        messages_.show(MessageKind::Information, RecordsChangedText());
    }

  private:
    MessageBoxes& messages_;
};

inline ImportReport ImportShown(ExtensionDatabase& database, Text text, DuplicatePolicy policy,
                                MessageBoxes& messages) {
    BoxReviewer reviewer(messages);
    const ImportReport report = RunImport(database, std::move(text), policy, reviewer);
    if (!report.stopped) {
        messages.show(MessageKind::Information, ImportClosingText(report));
        if (!report.written) {
            messages.show(MessageKind::Warning, ImportFailureText(report));
        }
    }
    return report;
}

}  // namespace kavrun::testing
