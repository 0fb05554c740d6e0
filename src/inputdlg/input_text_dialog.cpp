/*
 * A Qt dialog that implements InputDialogView, supplies the sizes and control boxes used by the
 * layout, and leaves its behaviour to the shared handlers reached through context_. The
 * constructor builds and places the controls, wires buttons, keys and a right-click filter to
 * those handlers, then applies the request and lays the dialog out. Closing never destroys the
 * dialog directly: requestDestruction sets a flag and hides it, the wait loop in
 * OpenInputTextDialog deletes it, and the destructor then stores the result. A multi-line area and
 * a password line edit share one place, and inputMode_ decides which one the view methods read and
 * write.
 */
#include "inputdlg/input_text_dialog.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "inputdlg/input_area.h"
#include "inputdlg/input_modes.h"
#include "platform/event_wait.h"
#include "platform/gbk.h"
#include "platform/qt/annotation_box.h"
#include "platform/qt/designed_controls.h"
#include "platform/qt/outer_placement.h"
#include "platform/qt/spoken_caption.h"

namespace kavrun {

namespace {

// The starting outer size given to OuterPlacement, before the request's content width and area
// height are fitted.
constexpr int kOuterWidth = 484;
constexpr int kOuterHeight = 342;

// The prompt is drawn straight on the dialog's background, so its text takes
// the dialog's text colour: black on the light grey of a light desktop, as
// designed, and light on a dark desktop's dark grey.
void TakeDialogColours(QTextEdit* prompt, const QPalette& dialog) {
    QPalette colours = prompt->palette();
    // All three colour groups are set, so the prompt still matches the dialog while it is inactive
    // or disabled.
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Text, dialog.color(group, QPalette::WindowText));
        colours.setColor(group, QPalette::Base, dialog.color(group, QPalette::Window));
    }
    prompt->setPalette(colours);
}

}  // namespace

InputTextDialog::InputTextDialog(const InputTextRequest& request, InputTextOutcome& outcome,
                                 InputDialogServices& services, QWidget* parent, bool modal)
    : QDialog(parent), context_{request, outcome, *this, services.files, services.messages} {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    setSizeGripEnabled(true);
    // A 12-pixel font matches the fixed 12-pixel prompt rows set in setPromptText.
    QFont songTi(U("宋体"));
    songTi.setPixelSize(12);
    setFont(songTi);
    OuterPlacement::Apply(*this, {kOuterWidth, kOuterHeight});

    promptBox_ = Place(new QTextEdit(this), "编辑框提示", {5, 4, 466, 40});
    promptBox_->setAcceptRichText(false);
    promptBox_->setReadOnly(true);
    promptBox_->setFrameShape(QFrame::NoFrame);
    promptBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    promptBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    promptBox_->setTabChangesFocus(true);
    // With no background fill, and with Base set to the window colour, the prompt blends into the
    // dialog.
    promptBox_->viewport()->setAutoFillBackground(false);
    promptBox_->document()->setDocumentMargin(0);
    TakeDialogColours(promptBox_, palette());

    inputArea_ = Place(new InputArea(this), "编辑框输入区", {5, 50, 467, 222});
    KeepSelectionVisible(inputArea_, true);
    // This runs before the area sees any key. Shortcuts act only with exactly Ctrl, and only
    // Ctrl+Enter is swallowed, so Ctrl+A, Ctrl+S and Ctrl+O still reach the area after their
    // action.
    inputArea_->onKeyDown = [this](int keyCode, int modifiers) {
        HandleInputShortcut(context_, keyCode, modifiers);
        // Once confirmed, Ctrl+Enter adds no line break to the confirmed text.
        return keyCode == 13 && modifiers == ShortcutCtrl;
    };
    // The password edit takes the area's box and stays hidden until password mode. setControl
    // later gives it the area's left, top and width but its own natural height.
    passwordInput_ = Place(new QLineEdit(this), "编辑框输入区密码", {5, 50, 467, 222});
    passwordInput_->setEchoMode(QLineEdit::Password);
    passwordInput_->hide();

    container_ = Place(new QWidget(this), "外形框按钮容器", {5, 272, 467, 34});
    openButton_ =
        Place(new QPushButton(U("打开(&D)..."), container_), "按钮打开文件", {0, 5, 75, 25});
    saveButton_ =
        Place(new QPushButton(U("另存到(&L)..."), container_), "按钮另存文件", {83, 5, 96, 25});
    confirmButton_ =
        Place(new QPushButton(U("确认(&1)"), container_), "按钮确认", {282, 5, 90, 25});
    cancelButton_ = Place(new QPushButton(U("取消(&2)"), container_), "按钮取消", {379, 5, 88, 25});
    // With auto-default off on the other buttons, confirm stays the default button even while one
    // of them has the focus.
    for (QPushButton* button : {openButton_, saveButton_, cancelButton_}) {
        button->setAutoDefault(false);
    }
    confirmButton_->setDefault(true);
    // The filter turns a right-click on the open button into the alternate action; see
    // eventFilter.
    openButton_->installEventFilter(this);

    connect(openButton_, &QPushButton::clicked, this, [this] { OpenButtonAction(context_); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { SaveInputAs(context_); });
    connect(confirmButton_, &QPushButton::clicked, this, [this] { ConfirmInput(context_); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelInput(context_); });

    setTabOrder(promptBox_, inputArea_);
    setTabOrder(inputArea_, openButton_);
    setTabOrder(openButton_, saveButton_);
    setTabOrder(saveButton_, confirmButton_);
    setTabOrder(confirmButton_, cancelButton_);
    // Focus given to the dialog is passed on to the input area.
    setFocusProxy(inputArea_);

    NameForAssistiveTools(promptBox_, "提示", "");
    for (QWidget* input :
         {static_cast<QWidget*>(inputArea_), static_cast<QWidget*>(passwordInput_)}) {
        NameForAssistiveTools(input, "输入区", "编辑要输入的文本，按 Ctrl + 回车键确认");
    }
    NameForAssistiveTools(saveButton_, "另存到", "把输入区的文本保存到文件");
    NameForAssistiveTools(confirmButton_, "确认", "确认输入并关闭");
    NameForAssistiveTools(cancelButton_, "取消", "放弃输入并关闭");

    // The request is applied before the layout, because it sets the prompt and sizes the layout
    // reads. Focus then goes to whichever input the mode left visible.
    ApplyInputRequest(context_);
    LayoutInputDialog(*this);
    activeInput()->setFocus();
}

InputTextDialog::~InputTextDialog() {
    // Child widgets are deleted only after this body runs, so StoreInputResult can still read the
    // input text into the outcome.
    StoreInputResult(context_);
}

QWidget* InputTextDialog::activeInput() const {
    return inputMode_ == PasswordMode ? static_cast<QWidget*>(passwordInput_) : inputArea_;
}

Text InputTextDialog::inputText() const {
    if (inputMode_ == PasswordMode) {
        return gbk::fromUnicode(passwordInput_->text());
    }
    // The password edit holds one line, so it needs only the encoding change; the area's text also
    // passes through FromWidgetLines.
    return FromWidgetLines(inputArea_->toPlainText());
}

void InputTextDialog::setInputText(const Text& text) {
    // Both inputs always get the text, whatever the mode, so either one can be shown after a
    // switch without losing it.
    passwordInput_->setText(gbk::toUnicode(text));
    inputArea_->setPlainText(ToWidgetLines(text));
}

void InputTextDialog::appendToInput(const Text& text) {
    if (inputMode_ == PasswordMode) {
        passwordInput_->end(false);
        passwordInput_->insert(gbk::toUnicode(text));
        return;
    }
    inputArea_->moveCursor(QTextCursor::End);
    inputArea_->insertPlainText(ToWidgetLines(text));
    inputArea_->ensureCursorVisible();
}

void InputTextDialog::selectAllInput() {
    if (inputMode_ == PasswordMode) {
        passwordInput_->selectAll();
    } else {
        inputArea_->selectAll();
    }
}

void InputTextDialog::setInputMode(int mode) {
    // The text is read under the old mode before inputMode_ changes, then written back. Switching
    // from password to editing moves the password's text into the area.
    const Text text = inputText();
    inputMode_ = mode;
    inputArea_->setMode(mode);
    inputArea_->setVisible(mode != PasswordMode);
    passwordInput_->setVisible(mode == PasswordMode);
    setInputText(text);
}

void InputTextDialog::setPromptText(const Text& text) {
    promptText_ = text;
    promptBox_->setPlainText(ToWidgetLines(text));
    // Rows of exactly 12 pixels, as the prompt's height is estimated.
    QTextCursor everything(promptBox_->document());
    // The fixed height is merged into every block of the document, so each paragraph of a
    // multi-line prompt gets the same row height.
    everything.select(QTextCursor::Document);
    QTextBlockFormat rows;
    rows.setLineHeight(kPromptPixelsPerRow, QTextBlockFormat::FixedHeight);
    everything.mergeBlockFormat(rows);
}

void InputTextDialog::setTitle(const Text& title) {
    setWindowTitle(gbk::toUnicode(title));
}

void InputTextDialog::setOpenButton(const Text& caption, const Text& tag) {
    openButton_->setText(gbk::toUnicode(caption));
    openButton_->setAccessibleName(SpokenCaption(openButton_->text()));
    openButton_->setAccessibleDescription(
        tag == "1" ? U("从文本文件读入；右键单击改为选择文件名")
                   : U("选择文件，把文件名加入输入区；右键单击改为读入文本文件"));
    openTag_ = tag;
}

void InputTextDialog::setSaveButtonVisible(bool visible) {
    saveButton_->setVisible(visible);
}

bool InputTextDialog::saveButtonVisible() const {
    // isHidden is used rather than isVisible, so this reports the button's own setting even while
    // the dialog is hidden, as with a request whose visible flag is false.
    return !saveButton_->isHidden();
}

void InputTextDialog::setDialogVisible(bool visible) {
    setVisible(visible);
}

bool InputTextDialog::parentIsAlwaysOnTop() const {
    const QWidget* parent = parentWidget();
    return parent != nullptr && parent->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void InputTextDialog::setAlwaysOnTop(bool onTop) {
    const bool shown = isVisible();
    // Changing window flags hides a shown window, so it is shown again only if it was visible
    // before.
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown) {
        show();
    }
}

void InputTextDialog::requestDestruction() {
    // The dialog only hides here. Deletion waits for the loop in OpenInputTextDialog, so a handler
    // still running is never destroyed under itself.
    destructionRequested_ = true;
    hide();
}

int InputTextDialog::outerWidth() const {
    return frameGeometry().width();
}
int InputTextDialog::outerHeight() const {
    return frameGeometry().height();
}

void InputTextDialog::setOuterWidth(int width) {
    // The frame is the outer size minus the client size, and it is taken off the wanted outer
    // width: an outer width of 500 with a 16-pixel frame gives a client width of 484.
    resize(ClampDimension(width - (outerWidth() - clientWidth())), height());
}

void InputTextDialog::setOuterHeight(int height) {
    resize(width(), ClampDimension(height - (outerHeight() - clientHeight())));
}

QWidget* InputTextDialog::controlWidget(DialogControl which) const {
    switch (which) {
        case DialogControl::Prompt:
            return promptBox_;
        case DialogControl::InputArea:
            return inputArea_;
        case DialogControl::ButtonContainer:
            return container_;
        case DialogControl::OpenButton:
            return openButton_;
        case DialogControl::SaveButton:
            return saveButton_;
        case DialogControl::Confirm:
            return confirmButton_;
        case DialogControl::Cancel:
            return cancelButton_;
    }
    return nullptr;
}

ControlBox InputTextDialog::control(DialogControl which) const {
    const QRect place = controlWidget(which)->geometry();
    return {place.left(), place.top(), place.width(), place.height()};
}

void InputTextDialog::setControl(DialogControl which, const ControlBox& box) {
    const QRect place(box.left, box.top, ClampDimension(box.width), ClampDimension(box.height));
    controlWidget(which)->setGeometry(place);
    if (which == DialogControl::InputArea) {
        // The password edit follows the area's position and width but keeps its own one-line
        // height.
        passwordInput_->setGeometry(place.left(), place.top(), place.width(),
                                    passwordInput_->sizeHint().height());
    }
}

void InputTextDialog::setPromptVisible(bool visible) {
    promptBox_->setVisible(visible);
}

void InputTextDialog::reject() {
    // Esc asks to close, as the close button does.
    if (AskBeforeClose(context_)) {
        requestDestruction();
    }
}

void InputTextDialog::closeEvent(QCloseEvent* event) {
    // The close event is always ignored; the window goes only through requestDestruction. The flag
    // check stops a second question once destruction is already pending.
    event->ignore();
    if (!destructionRequested_ && AskBeforeClose(context_)) {
        requestDestruction();
    }
}

void InputTextDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The desktop's palette changed while the dialog was open.
    if (event->type() == QEvent::PaletteChange && promptBox_ != nullptr) {
        TakeDialogColours(promptBox_, palette());
    }
}

void InputTextDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Resizes during construction come before the controls exist; container_ being set marks that
    // the controls are in place.
    if (container_ != nullptr) {
        LayoutInputDialog(*this);
    }
}

bool InputTextDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == openButton_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a right-button release inside the button runs the alternate action, and that event
        // is consumed. A release dragged outside the button does nothing.
        if (mouse->button() == Qt::RightButton &&
            openButton_->rect().contains(mouse->position().toPoint())) {
            OpenButtonAlternate(context_);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

InputTextOutcome OpenInputTextDialog(InputTextRequest& request, InputDialogServices& services,
                                     const Text& initialText, const std::optional<Text>& prompt,
                                     const std::optional<Text>& caption, int inputMode,
                                     bool visible, bool filePickMode, int contentWidth,
                                     int inputAreaHeight, QWidget* parentWindow, bool modal) {
    request.initialText = initialText;
    // A missing prompt or caption falls back to the default, but an empty text that is given is
    // kept as it is.
    request.prompt = prompt.value_or(DefaultInputPrompt());
    request.caption = caption.value_or(DefaultInputCaption());
    request.inputMode = inputMode;
    request.visible = visible;
    request.filePickMode = filePickMode;
    request.contentWidth = contentWidth;
    request.inputAreaHeight = inputAreaHeight;
    request.parentWindow = parentWindow;

    InputTextOutcome outcome;
    QPointer<InputTextDialog> dialog(
        new InputTextDialog(request, outcome, services, parentWindow, modal));
    // Every handler of the dialog runs inside this wait.
    while (dialog) {
        SleepThenDispatch(services.clock, services.events);
        if (dialog && dialog->destructionRequested()) {
            // The dialog is deleted here, outside any of its handlers. Its destructor fills the
            // outcome that is returned once the loop ends.
            delete dialog.data();
        }
    }
    return outcome;
}

}  // namespace kavrun
