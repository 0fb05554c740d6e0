/*
 * Sizes and lays out the text input dialog through DialogGeometry, estimating the prompt from byte
 * counts rather than font metrics. FitDialogToRequest changes the outer size, LayoutInputDialog
 * places the controls inside the client area, and both measure the prompt with MeasurePromptText,
 * which splits it at CRLF pairs.
 */
#include "inputdlg/prompt_layout.h"

#include <algorithm>

namespace kavrun {

namespace {

constexpr int kMargin = 10;
constexpr int kPromptGap = 7;
constexpr int kButtonGap = 5;
constexpr int kMaxDimension = 32627;

// Bytes of the line that starts at `start`: up to the first LF or 0x1A (at a
// character start) or the end, without a CR that ends it.
long long LineBytes(std::string_view text, std::size_t start) {
    // Steps by whole characters, so a 0x0A or 0x1A byte inside a multibyte character does not end
    // the line; a final one-byte CR is then dropped, so "ab\r\n" counts 2 bytes.
    std::size_t end = start;
    std::size_t lastCharacter = std::string_view::npos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\x1A') {
        lastCharacter = end;
        end += text::characterSize(text, end);
    }
    long long bytes = static_cast<long long>(end - start);
    if (lastCharacter != std::string_view::npos && end - lastCharacter == 1 &&
        text[lastCharacter] == '\r') {
        --bytes;
    }
    return bytes;
}

}  // namespace

int ClampDimension(int value) {
    return std::clamp(value, 0, kMaxDimension);
}

// An empty pattern finds nothing, giving count 0; each search resumes just past the last match, so
// matches never overlap, and "aaaa" holds "aa" at 1 and 3.
Occurrences FindAllOccurrences(std::string_view subject, std::string_view pattern) {
    Occurrences found;
    if (pattern.empty()) {
        return found;
    }
    long long position = text::find(subject, pattern, 1, true);
    while (position != -1) {
        found.positions.push_back(position);
        position = text::find(subject, pattern, position + text::length(pattern), true);
    }
    found.count = static_cast<int>(found.positions.size());
    return found;
}

PromptExtent MeasurePromptText(std::string_view text, int limit, bool wrap) {
    const Occurrences breaks = FindAllOccurrences(text, "\r\n");
    long long rows = breaks.count + 1;
    long long widest = 0;
    for (int line = 0; line <= breaks.count; ++line) {
        const std::size_t start =
            line == 0 ? 0 : static_cast<std::size_t>(breaks.positions[line - 1] - 1 + 2);
        long long width = kPromptPixelsPerByte * LineBytes(text, start);
        widest = std::max(widest, width);
        if (wrap && limit > 0 && width > limit) {
            // With limit 100, a 30-byte line measures 180 pixels and adds 179 / 100 = 1 row, two
            // rows for that line.
            rows += (width - 1) / limit;  // ceil(width / limit) rows in all
        }
    }
    PromptExtent extent;
    extent.width = static_cast<int>(wrap && widest > limit ? limit : widest);
    extent.height = static_cast<int>(std::min<long long>(kPromptPixelsPerRow * rows, INT32_MAX));
    return extent;
}

void FitDialogToRequest(DialogGeometry& dialog, int contentWidth, int inputAreaHeight) {
    // Keeps the frame (outer minus client) and adds the margin: outer 484, client 476 and
    // contentWidth 300 give 318.
    if (contentWidth != 0) {
        dialog.setOuterWidth(dialog.outerWidth() - dialog.clientWidth() + contentWidth + kMargin);
    }
    if (inputAreaHeight != 0) {
        const int limit =
            contentWidth != 0 ? contentWidth : dialog.control(DialogControl::Prompt).width;
        const PromptExtent prompt = MeasurePromptText(dialog.promptText(), limit, true);
        dialog.setOuterHeight(dialog.outerHeight() - dialog.clientHeight() + prompt.height +
                              inputAreaHeight +
                              dialog.control(DialogControl::ButtonContainer).height + kMargin);
    }
}

void LayoutInputDialog(DialogGeometry& dialog) {
    const int width = dialog.clientWidth() - kMargin;
    for (DialogControl which :
         {DialogControl::Prompt, DialogControl::InputArea, DialogControl::ButtonContainer}) {
        ControlBox box = dialog.control(which);
        box.width = width;
        dialog.setControl(which, box);
    }
    // The button container is moved to the bottom, and each box is read back after setControl so
    // later steps use what was stored rather than what was asked for.
    ControlBox container = dialog.control(DialogControl::ButtonContainer);
    container.top = dialog.clientHeight() - container.height;
    dialog.setControl(DialogControl::ButtonContainer, container);
    container = dialog.control(DialogControl::ButtonContainer);

    ControlBox cancel = dialog.control(DialogControl::Cancel);
    // Cancel is right-aligned in the container and Confirm sits 5 pixels to its left: a container
    // 466 wide and two buttons 75 wide give lefts 391 and 311.
    cancel.left = container.width - cancel.width;
    dialog.setControl(DialogControl::Cancel, cancel);
    cancel = dialog.control(DialogControl::Cancel);
    ControlBox confirm = dialog.control(DialogControl::Confirm);
    confirm.left = cancel.left - kButtonGap - confirm.width;
    dialog.setControl(DialogControl::Confirm, confirm);

    const Text promptText = dialog.promptText();
    ControlBox prompt = dialog.control(DialogControl::Prompt);
    prompt.height = MeasurePromptText(promptText, prompt.width, true).height;
    dialog.setControl(DialogControl::Prompt, prompt);
    prompt = dialog.control(DialogControl::Prompt);

    // Without a prompt the input area starts 7 pixels from the top and the prompt is hidden;
    // either way the input area stretches down to the container's top.
    const int top = promptText.empty() ? kPromptGap : prompt.top + prompt.height + kPromptGap;
    ControlBox input = dialog.control(DialogControl::InputArea);
    input.top = top;
    input.height = container.top - top;
    dialog.setControl(DialogControl::InputArea, input);
    dialog.setPromptVisible(!promptText.empty());
}

}  // namespace kavrun
