#pragma once

// The text input dialog on Qt widgets, and the call that shows it and waits.

#include <QDialog>

#include <optional>

#include "inputdlg/input_dialog_handlers.h"

class QLineEdit;
class QTextEdit;
class QPushButton;

namespace kavrun {

class InputArea;

struct InputDialogServices {
    MessageBoxes& messages;
    FileDialogs& files;
    Clock& clock;
    EventPump& events;
};

// 484 x 342 outside, centred: the prompt box over the input area, four buttons
// at the bottom.
// Created hidden; the request is applied and the dialog laid out at once.
class InputTextDialog : public QDialog, public InputDialogView, public DialogGeometry {
  public:
    // The outcome is written when the dialog is destroyed.
    InputTextDialog(const InputTextRequest& request, InputTextOutcome& outcome,
                    InputDialogServices& services, QWidget* parent, bool modal);
    ~InputTextDialog() override;

    bool destructionRequested() const { return destructionRequested_; }

    // InputDialogView
    Text inputText() const override;
    void setInputText(const Text& text) override;
    void appendToInput(const Text& text) override;
    void selectAllInput() override;
    void setInputMode(int mode) override;
    void setPromptText(const Text& text) override;
    void setTitle(const Text& title) override;
    void setOpenButton(const Text& caption, const Text& tag) override;
    Text openButtonTag() const override { return openTag_; }
    void setSaveButtonVisible(bool visible) override;
    bool saveButtonVisible() const override;
    void setDialogVisible(bool visible) override;
    bool parentIsAlwaysOnTop() const override;
    void setAlwaysOnTop(bool onTop) override;
    void requestDestruction() override;
    DialogGeometry& geometry() override { return *this; }

    // DialogGeometry
    int outerWidth() const override;
    int outerHeight() const override;
    int clientWidth() const override { return width(); }
    int clientHeight() const override { return height(); }
    void setOuterWidth(int width) override;
    void setOuterHeight(int height) override;
    ControlBox control(DialogControl which) const override;
    void setControl(DialogControl which, const ControlBox& box) override;
    Text promptText() const override { return promptText_; }
    void setPromptVisible(bool visible) override;

    void reject() override;

  protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* controlWidget(DialogControl which) const;
    QWidget* activeInput() const;

    InputDialogContext context_;
    QTextEdit* promptBox_ = nullptr;
    InputArea* inputArea_ = nullptr;
    QLineEdit* passwordInput_ = nullptr;
    QWidget* container_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* confirmButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    Text promptText_;
    Text openTag_;
    int inputMode_ = 0;
    bool destructionRequested_ = false;
};

// Fills the request, shows the dialog and waits for it to be gone, dispatching
// events every 10 ms; returns whether the user confirmed, and the confirmed
// text. A prompt or caption that is left out takes its default; one given as
// the empty text stays empty.
InputTextOutcome OpenInputTextDialog(InputTextRequest& request, InputDialogServices& services,
                                     const Text& initialText = {},
                                     const std::optional<Text>& prompt = std::nullopt,
                                     const std::optional<Text>& caption = std::nullopt,
                                     int inputMode = 0, bool visible = true,
                                     bool filePickMode = false, int contentWidth = 0,
                                     int inputAreaHeight = 0, QWidget* parentWindow = nullptr,
                                     bool modal = true);

}  // namespace kavrun
