#pragma once

#include <utility>

#include "inputdlg/input_text_dialog.h"
#include "window/import_handler.h"

namespace kavrun {

// Asks for a text with the text input dialog, every other argument left out.
class DialogTextPrompt : public TextInputPrompt {
  public:
    DialogTextPrompt(InputTextRequest& request, InputDialogServices& services)
        : request_(request), services_(services) {}
    std::optional<Text> ask(const Text& initialText, const Text& prompt,
                            const Text& caption) override {
        InputTextOutcome outcome =
            OpenInputTextDialog(request_, services_, initialText, prompt, caption);
        if (!outcome.confirmed) {
            return std::nullopt;
        }
        // Moved rather than copied: an import's text may be hundreds of
        // megabytes.
        return std::move(outcome.text);
    }

  private:
    InputTextRequest& request_;
    InputDialogServices& services_;
};

}  // namespace kavrun
