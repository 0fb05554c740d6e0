#pragma once

#include <utility>

#include "exchange/import_records.h"
#include "inputdlg/input_text_dialog.h"

namespace kavrun {

// Asks for a text with the text input dialog, every other argument left out.
class DialogTextPrompt : public TextInputPrompt {
  public:
    DialogTextPrompt(InputTextRecords& records, InputDialogServices& services)
        : records_(records), services_(services) {}
    bool ask(const Text& initialText, const Text& prompt, const Text& caption) override {
        return OpenInputTextDialog(records_, services_, initialText, prompt, caption);
    }
    Text result() const override { return InputTextResult(records_); }
    Text takeResult() override {
        return records_.inputConfirmed ? std::exchange(records_.inputResultText, Text()) : Text();
    }

  private:
    InputTextRecords& records_;
    InputDialogServices& services_;
};

}  // namespace kavrun
