#pragma once

#include "platform/seams.h"
#include "store/extension_database.h"

namespace kavrun {

enum class DuplicatePolicy { Keep, Overwrite, Auto, Manual };

// The import settings panel: its four radio buttons, its visibility, and the
// button type of its close button.
class ImportSettings {
  public:
    virtual ~ImportSettings() = default;
    virtual bool isSelected(DuplicatePolicy policy) const = 0;
    virtual bool isPanelShown() const = 0;
    virtual void setPanelShown(bool shown) = 0;
    virtual void setCloseButtonDefault(bool isDefault) = 0;
};

// Asks the user for a text (the text input dialog); true when confirmed.
class TextInputPrompt {
  public:
    virtual ~TextInputPrompt() = default;
    virtual bool ask(const Text& initialText, const Text& prompt, const Text& caption) = 0;
    virtual Text result() const = 0;
    // The confirmed text, handed over rather than copied: an import's text
    // may be hundreds of megabytes.
    virtual Text takeResult() { return result(); }
};

struct ImportContext {
    ExtensionDatabase& database;
    ImportSettings& settings;
    TextInputPrompt& input;
    MessageBoxes& messages;
};

// What the import asks with: the dialog's caption and its prompt.
const Text& ImportCaption();
const Text& ImportPrompt();

// The policy the radio buttons give now: Keep, else Overwrite, else Auto,
// else Manual.
DuplicatePolicy ReadDuplicatePolicy(const ImportSettings& settings);

// Merges exchange text that the user gives into the database, resolving each
// duplicate by the policy, then appends what remains.
void ImportRecords(ImportContext& context);

}  // namespace kavrun
