/*
 * Implements the input dialog's behaviour against the view, file-dialog and message-box seams held
 * in an InputDialogContext, so this logic needs no real window. ApplyInputRequest fills the view
 * from the request first, and the button and shortcut handlers then load, append or save text.
 * ConfirmInput sets the outcome's confirmed flag before asking for destruction, and
 * StoreInputResult copies the text into the outcome only when that flag is set. The open button's
 * tag decides its action: "1" loads a file, any other tag chooses file names, and the alternate
 * action swaps the two.
 */
#include "inputdlg/input_dialog_handlers.h"

#include "platform/literal.h"
#include "platform/loaded_text.h"
#include "platform/text_files.h"

namespace kavrun {

namespace {

constexpr long long kChosenNamesLimit = 61440;
constexpr char kLoadTag[] = "1";

// The tag written in ApplyInputRequest is read back here, so file-pick mode flips what both open
// actions do.
bool LoadsFiles(const InputDialogContext& context) {
    return context.view.openButtonTag() == kLoadTag;
}

Text LoadFailureText(FileReadFailure failure) {
    switch (failure) {
        case FileReadFailure::NotARegularFile:
            return Gbk("读入失败！这不是普通文件：");
        case FileReadFailure::TooLarge:
            // The limit is shown in megabytes by shifting right by 20, so a limit that is not a
            // whole number of megabytes is rounded down.
            return Gbk("读入失败！文件超过 ") + std::to_string(kLoadedFileSizeLimit >> 20) +
                   Gbk(" MB：");
        default:
            return Gbk("读入失败！");
    }
}

}  // namespace

const Text& DefaultInputPrompt() {
    static const Text prompt = Gbk("请输入文本，或读入文本，编辑完毕后请按下 Ctrl + 回车键返回：");
    return prompt;
}

const Text& DefaultInputCaption() {
    static const Text caption = Gbk("输入：");
    return caption;
}

void ApplyInputRequest(InputDialogContext& context) {
    const InputTextRequest& request = context.request;
    InputDialogView& view = context.view;
    view.setPromptText(request.prompt);
    view.setTitle(request.caption);
    view.setInputText(request.initialText);
    view.setInputMode(request.inputMode);
    if (request.filePickMode) {
        view.setOpenButton(Gbk("选择(&X)..."), "0");
    } else {
        view.setOpenButton(Gbk("打开(&D)..."), kLoadTag);
    }
    view.setSaveButtonVisible(!request.filePickMode);
    // Reset here so the dialog always starts unconfirmed; only ConfirmInput sets the flag again.
    context.outcome.confirmed = false;
    FitDialogToRequest(view.geometry(), request.contentWidth, request.inputAreaHeight);
    view.setDialogVisible(request.visible);
    // This only turns always-on-top on, to follow the parent; it never clears it.
    if (view.parentIsAlwaysOnTop()) {
        view.setAlwaysOnTop(true);
    }
}

void OpenButtonAction(InputDialogContext& context) {
    if (LoadsFiles(context)) {
        LoadTextFileIntoInput(context);
    } else {
        AppendChosenFileNames(context);
    }
}

void OpenButtonAlternate(InputDialogContext& context) {
    if (LoadsFiles(context)) {
        AppendChosenFileNames(context);
    } else {
        LoadTextFileIntoInput(context);
    }
}

void LoadTextFileIntoInput(InputDialogContext& context) {
    const Text title = LoadsFiles(context) ? Gbk("读入文本：") : Gbk("选择文件名：");
    const std::optional<Text> path = context.files.runCommonDialog(FileDialogKind::Open, title);
    if (!path) {
        return;
    }
    const FileReadResult file = ReadWholeFile(*path);
    if (file.failure != FileReadFailure::None) {
        // The input area keeps its text.
        context.messages.show(MessageKind::Warning, LoadFailureText(file.failure) + "\r\n" + *path);
        return;
    }
    // On success the loaded text replaces the whole input rather than being inserted at the caret.
    context.view.setInputText(DecodeLoadedText(file.bytes));
}

void AppendChosenFileNames(InputDialogContext& context) {
    const std::optional<std::vector<Text>> paths = context.files.chooseFiles(
        Gbk("请选择文件名（允许多个连选）："), Gbk("全部文件|*.*|TXT文件|*.txt|"));
    if (!paths) {
        return;
    }
    // Each path counts as its length plus one separator byte, so three 10-byte paths total 33. The
    // total is checked before anything is appended, so the names go in all together or not at all.
    long long namesBytes = 0;
    for (const Text& path : *paths) {
        namesBytes += text::length(path) + 1;
    }
    if (namesBytes > kChosenNamesLimit) {
        return;  // more names than the selection can hold: nothing is appended
    }
    for (const Text& path : *paths) {
        // inputText is read again on every pass. The first name goes in bare only when the area
        // started empty, and every later name starts on a new line.
        context.view.appendToInput(context.view.inputText().empty() ? path : "\r\n" + path);
    }
}

void SaveInputAs(InputDialogContext& context) {
    // The Ctrl+S shortcut also comes here, so hiding the button in file-pick mode blocks saving
    // from the keyboard too.
    if (!context.view.saveButtonVisible()) {
        return;
    }
    const std::optional<Text> path =
        context.files.runCommonDialog(FileDialogKind::Save, Gbk("另存编辑框中的文本数据到文件："));
    if (!path) {
        return;
    }
    const bool written = WriteFileAtomically(*path, context.view.inputText());
    // Either way the input area is left as it was; only the message differs.
    context.messages.show(MessageKind::Information,
                          Gbk("写出") + (written ? Gbk("成功！") : Gbk("失败！")));
}

void ConfirmInput(InputDialogContext& context) {
    context.outcome.confirmed = true;
    context.view.requestDestruction();
}

void CancelInput(InputDialogContext& context) {
    context.view.requestDestruction();
}

void HandleInputShortcut(InputDialogContext& context, int keyCode, int modifiers) {
    // Ctrl+Shift+S gives 3, so it does nothing. Code 13 is what the input area reports for either
    // Enter key.
    if (modifiers != ShortcutCtrl) {
        return;
    }
    switch (keyCode) {
        case 'A':
            context.view.selectAllInput();
            break;
        case 'S':
            SaveInputAs(context);
            break;
        case 'O':
            OpenButtonAction(context);
            break;
        case 13:
            ConfirmInput(context);
            break;
        default:
            break;
    }
}

bool AskBeforeClose(InputDialogContext& context) {
    // The input is compared with the request's initial text. Text edited back to its starting
    // value therefore closes without a question.
    if (context.view.inputText() == context.request.initialText) {
        return true;
    }
    return context.messages.show(MessageKind::YesNo,
                                 Gbk("您已经对文档做了修改，请问真的要放弃吗？")) ==
           MessageAnswer::Yes;
}

void StoreInputResult(InputDialogContext& context) {
    // Without confirmation the outcome's text is empty, so only `confirmed` tells a cancel apart
    // from confirming an empty input.
    context.outcome.text = context.outcome.confirmed ? context.view.inputText() : Text();
}

}  // namespace kavrun
