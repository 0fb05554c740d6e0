#pragma once

// The import button of the main window: the text from the text input dialog,
// the policy from the import settings panel, the questions and the closing
// message in message boxes. The import itself knows none of them.

#include <optional>

#include "exchange/import_records.h"
#include "platform/seams.h"
#include "window/import_settings_panel.h"

namespace kavrun {

// Asks the user for a text; the confirmed text, or nothing.
class TextInputPrompt {
  public:
    virtual ~TextInputPrompt() = default;
    virtual std::optional<Text> ask(const Text& initialText, const Text& prompt,
                                    const Text& caption) = 0;
};

struct ImportContext {
    ExtensionDatabase& database;
    ImportSettings& settings;
    TextInputPrompt& input;
    MessageBoxes& messages;
};

// Each manual question as a Yes/No/Cancel box; closing the box stops.
class MessageBoxReviewer : public DuplicateReviewer {
  public:
    explicit MessageBoxReviewer(MessageBoxes& messages) : messages_(messages) {}
    DuplicateAnswer review(const DuplicateQuestion& question) override;
    void recordsChanged() override;

  private:
    MessageBoxes& messages_;
};

// The closing message, then the warning of a failed write; nothing after a
// stop.
void ShowImportReport(MessageBoxes& messages, const ImportReport& report);

// Asks for the text and imports it by the policy the radio buttons give.
void ImportRecords(ImportContext& context);

}  // namespace kavrun
