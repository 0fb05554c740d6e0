/*
 * Fakes for the input dialog's handlers: a geometry held as plain numbers, a view that stores
 * every setter call in a public field, file dialogs that return scripted answers, and a fixture
 * that wires these, a request, an outcome and scripted message boxes into one InputDialogContext.
 * A test stages state by setting the public fields, calls a handler with context_, and reads the
 * fields back. The view's setPromptText writes into its geometry's prompt, so promptText() returns
 * what the handlers set.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "inputdlg/input_dialog_handlers.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kavrun::testing {

// The dialog's geometry as plain numbers: a frame of 8 x 34 around the client
// area, the controls at their designed places.
class FakeDialogGeometry : public DialogGeometry {
  public:
    // The outer size is the client size plus these frame sizes: 476 + 8 = 484 wide and 308 + 34 =
    // 342 high.
    int frameWidth = 8;
    int frameHeight = 34;
    // Index 0 is the client width and index 1 is the client height; the setters below change only
    // these, never the frame.
    int client[2] = {476, 308};
    // Boxes are left, top, width, height. Cancel ends at 379 + 88 = 467, which is the button
    // container's width.
    std::map<DialogControl, ControlBox> controls = {
        {DialogControl::Prompt, {5, 4, 466, 40}},
        {DialogControl::InputArea, {5, 50, 467, 222}},
        {DialogControl::ButtonContainer, {5, 272, 467, 34}},
        {DialogControl::OpenButton, {0, 5, 75, 25}},
        {DialogControl::SaveButton, {83, 5, 96, 25}},
        {DialogControl::Confirm, {282, 5, 90, 25}},
        {DialogControl::Cancel, {379, 5, 88, 25}},
    };
    // promptText() returns this value, and the view's setPromptText writes it.
    Text prompt;
    bool promptVisible = true;

    int outerWidth() const override { return client[0] + frameWidth; }
    int outerHeight() const override { return client[1] + frameHeight; }
    int clientWidth() const override { return client[0]; }
    int clientHeight() const override { return client[1]; }
    // Takes off the frame before clamping; for example, setOuterWidth(484) leaves a client width
    // of 476.
    void setOuterWidth(int width) override { client[0] = ClampDimension(width - frameWidth); }
    void setOuterHeight(int height) override { client[1] = ClampDimension(height - frameHeight); }
    // at() throws std::out_of_range for a control that has no entry in the map.
    ControlBox control(DialogControl which) const override { return controls.at(which); }
    // Adds the box or replaces it; width and height are clamped, while left and top are kept as
    // given.
    void setControl(DialogControl which, const ControlBox& box) override {
        controls[which] = {box.left, box.top, ClampDimension(box.width),
                           ClampDimension(box.height)};
    }
    Text promptText() const override { return prompt; }
    void setPromptVisible(bool visible) override { promptVisible = visible; }
};

class FakeInputDialogView : public InputDialogView {
  public:
    Text input;
    // Holds a copy of the input at the last select-all, so a test can tell whether select-all ran
    // and on what text.
    Text selectedAll;
    // Stays -1 until setInputMode is called.
    int mode = -1;
    Text title;
    Text openCaption;
    Text openTag;
    bool saveVisible = true;
    bool visible = false;
    bool parentOnTop = false;
    bool onTop = false;
    // Counts the calls to requestDestruction, so a test can check that the dialog asked to close
    // exactly once.
    int destructionRequests = 0;
    FakeDialogGeometry layout;

    Text inputText() const override { return input; }
    void setInputText(const Text& text) override { input = text; }
    void appendToInput(const Text& text) override { input += text; }
    void selectAllInput() override { selectedAll = input; }
    void setInputMode(int m) override { mode = m; }
    void setPromptText(const Text& text) override { layout.prompt = text; }
    void setTitle(const Text& t) override { title = t; }
    void setOpenButton(const Text& caption, const Text& tag) override {
        openCaption = caption;
        openTag = tag;
    }
    Text openButtonTag() const override { return openTag; }
    void setSaveButtonVisible(bool v) override { saveVisible = v; }
    bool saveButtonVisible() const override { return saveVisible; }
    void setDialogVisible(bool v) override { visible = v; }
    bool parentIsAlwaysOnTop() const override { return parentOnTop; }
    void setAlwaysOnTop(bool top) override { onTop = top; }
    void requestDestruction() override { ++destructionRequests; }
    DialogGeometry& geometry() override { return layout; }
};

// File dialogs answered from a script; records the titles they were run with.
class ScriptedFileDialogs : public FileDialogs {
  public:
    std::vector<std::pair<FileDialogKind, Text>> commonRuns;
    std::vector<Text> multiRuns;
    // Each run returns these answers until a test changes them; std::nullopt stands for a
    // cancelled dialog.
    std::optional<Text> commonAnswer;
    std::optional<std::vector<Text>> multiAnswer;

    std::optional<Text> runCommonDialog(FileDialogKind kind, const Text& title) override {
        commonRuns.emplace_back(kind, title);
        return commonAnswer;
    }
    // The second argument is ignored; only the title is recorded.
    std::optional<std::vector<Text>> chooseFiles(const Text& title, const Text&) override {
        multiRuns.push_back(title);
        return multiAnswer;
    }
};

// The dialog's handlers on fakes: the request and the outcome, the view, the
// file dialogs and the message boxes, with a folder for the files they read
// and write.
class DialogHandlersTest : public ::testing::Test {
  protected:
    TempDir dir_;
    InputTextRequest request_;
    InputTextOutcome outcome_;
    FakeInputDialogView view_;
    ScriptedFileDialogs files_;
    ScriptedMessageBoxes messages_;
    // Members are initialised in declaration order, so context_ must stay after the five members
    // it binds.
    InputDialogContext context_{request_, outcome_, view_, files_, messages_};
};

}  // namespace kavrun::testing
