#pragma once

#include <utility>

#include "inputdlg/input_text_dialog.h"
#include "window/import_handler.h"

namespace kavrun {

// Asks for a text with the text input dialog, every other argument left out.
class DialogTextPrompt : public TextInputPrompt {
  public:
    DialogTextPrompt(InputTextRecords& records, InputDialogServices& services)
        : records_(records), services_(services) {}
    std::optional<Text> ask(const Text& initialText, const Text& prompt,
                            const Text& caption) override {
        if (!OpenInputTextDialog(records_, services_, initialText, prompt, caption)) {
            return std::nullopt;
        }
        // Handed over rather than copied: an import's text may be hundreds
        // of megabytes.
        return std::exchange(records_.inputResultText, Text());
    }

  private:
    InputTextRecords& records_;
    InputDialogServices& services_;
};

}  // namespace kavrun
