#pragma once

// The handlers of the text input dialog, against the seams of its controls,
// its file dialogs and the message boxes.

#include <optional>
#include <vector>

#include "inputdlg/input_text_request.h"
#include "inputdlg/prompt_layout.h"
#include "platform/seams.h"

namespace kavrun {

// The dialog's controls as the handlers use them.
class InputDialogView {
  public:
    virtual ~InputDialogView() = default;
    virtual Text inputText() const = 0;
    virtual void setInputText(const Text& text) = 0;
    // Moves the caret to the end, scrolls there, inserts the text.
    virtual void appendToInput(const Text& text) = 0;
    virtual void selectAllInput() = 0;
    virtual void setInputMode(int mode) = 0;
    virtual void setPromptText(const Text& text) = 0;
    virtual void setTitle(const Text& title) = 0;
    virtual void setOpenButton(const Text& caption, const Text& tag) = 0;
    virtual Text openButtonTag() const = 0;
    virtual void setSaveButtonVisible(bool visible) = 0;
    virtual bool saveButtonVisible() const = 0;
    virtual void setDialogVisible(bool visible) = 0;
    virtual bool parentIsAlwaysOnTop() const = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;
    // Takes effect when events are next dispatched.
    virtual void requestDestruction() = 0;
    virtual DialogGeometry& geometry() = 0;
};

enum class FileDialogKind { Open, Save };

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // The common file dialog: filter "Win文本(*.txt)" and "所有文档(*.*)", default
    // extension "txt", the last chosen path offered again. The chosen path, or
    // nothing when the user cancels.
    virtual std::optional<Text> runCommonDialog(FileDialogKind kind, const Text& title) = 0;
    // Several existing files at once; nothing when the user cancels.
    virtual std::optional<std::vector<Text>> chooseFiles(const Text& title, const Text& filter) = 0;
};

struct InputDialogContext {
    const InputTextRequest& request;
    // Filled while the dialog is open, read by its caller when it is gone.
    InputTextOutcome& outcome;
    InputDialogView& view;
    FileDialogs& files;
    MessageBoxes& messages;
};

enum InputShortcutModifier : int { ShortcutCtrl = 1, ShortcutShift = 2, ShortcutAlt = 4 };

const Text& DefaultInputPrompt();
const Text& DefaultInputCaption();

void ApplyInputRequest(InputDialogContext& context);
void OpenButtonAction(InputDialogContext& context);
void OpenButtonAlternate(InputDialogContext& context);
void LoadTextFileIntoInput(InputDialogContext& context);
void AppendChosenFileNames(InputDialogContext& context);
void SaveInputAs(InputDialogContext& context);
void ConfirmInput(InputDialogContext& context);
void CancelInput(InputDialogContext& context);
// Acts only when the modifiers are exactly Ctrl; the key goes on to the input area.
void HandleInputShortcut(InputDialogContext& context, int keyCode, int modifiers);
// True when the close may go ahead.
bool AskBeforeClose(InputDialogContext& context);
void StoreInputResult(InputDialogContext& context);

}  // namespace kavrun
