#pragma once

// What an import run without the window is given instead of asking: one
// policy for every duplicate, and the text to import.

#include <utility>

#include "exchange/import_records.h"

namespace kavrun {

// The policy chosen beforehand; there is no panel to show.
class FixedImportSettings : public ImportSettings {
  public:
    explicit FixedImportSettings(DuplicatePolicy policy) : policy_(policy) {}
    bool isSelected(DuplicatePolicy policy) const override { return policy == policy_; }
    bool isPanelShown() const override { return false; }
    void setPanelShown(bool) override {}
    void setCloseButtonDefault(bool) override {}

  private:
    DuplicatePolicy policy_;
};

// The text, given as if confirmed in the dialog.
class GivenImportText : public TextInputPrompt {
  public:
    explicit GivenImportText(Text text = {}) : text(std::move(text)) {}
    bool ask(const Text&, const Text&, const Text&) override { return true; }
    Text result() const override { return text; }
    Text takeResult() override { return std::move(text); }

    Text text;
};

}  // namespace kavrun
