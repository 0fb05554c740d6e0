/*
 * A plain-text box whose characters are filtered by mode on every way in: typed keys, pasted or
 * dropped data, and input-method commits. When the focus leaves, typed values are rewritten into
 * their normal form. Each key goes to onKeyDown before any filtering, and a true result stops it
 * there. mode_ starts at 0 (editing), which lets everything through until setMode is called.
 */
#include "inputdlg/input_area.h"

#include <QKeyEvent>
#include <QMimeData>

#include "inputdlg/input_modes.h"
#include "platform/gbk.h"

namespace kavrun {

namespace {

// Packs the Qt modifiers into the bits the handler expects, so Ctrl+Shift gives 3. Any other
// modifier, such as Meta, is dropped.
int ModifierBits(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ControlModifier ? 1 : 0) | (modifiers & Qt::ShiftModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

// The main Return key and the keypad Enter both become 13, so a handler checks one code.
int KeyCode(int key) {
    return (key == Qt::Key_Return || key == Qt::Key_Enter) ? 13 : key;
}

}  // namespace

InputArea::InputArea(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void InputArea::setMode(int mode) {
    mode_ = mode;
    setReadOnly(mode == ReadOnlyMode);
}

QString InputArea::allowed(const QString& typed) const {
    // Editing, read-only and password modes keep everything. From IntegerTextMode up, each code
    // point is tested on its own, so "12a-3" in ByteMode becomes "123".
    if (mode_ < IntegerTextMode) {
        return typed;
    }
    QString kept;
    for (const char32_t character : typed.toUcs4()) {
        if (AllowedInInputMode(mode_, character)) {
            kept += QString::fromUcs4(&character, 1);
        }
    }
    return kept;
}

void InputArea::keyPressEvent(QKeyEvent* event) {
    if (onKeyDown && onKeyDown(KeyCode(event->key()), ModifierBits(event->modifiers()))) {
        event->accept();
        return;
    }
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint();
    // A printable key whose text would lose any character is swallowed whole. Keys such as
    // Backspace or the arrows have empty or non-printable text, so they go on to the box.
    if (printable && allowed(typed) != typed) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void InputArea::insertFromMimeData(const QMimeData* source) {
    if (mode_ < IntegerTextMode || source == nullptr) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Pasted or dropped data in a filtered mode is inserted as plain filtered text, so rich
    // content never reaches the box.
    insertPlainText(allowed(source->text()));
}

void InputArea::inputMethodEvent(QInputMethodEvent* event) {
    // Only the committed string is filtered. The preedit text and its attributes are carried over,
    // so an ongoing composition still shows.
    if (mode_ >= IntegerTextMode && !event->commitString().isEmpty()) {
        const QString kept = allowed(event->commitString());
        QInputMethodEvent filtered(event->preeditString(), event->attributes());
        filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&filtered);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void InputArea::focusOutEvent(QFocusEvent* event) {
    // Modes 3 and 4 keep their text as typed; only ByteMode and above are normalised. The text is
    // reset only when normalising changed it, so an already valid value keeps its caret.
    if (mode_ >= ByteMode) {
        const Text value = gbk::fromUnicode(toPlainText());
        const Text normalised = NormaliseTypedValue(mode_, value);
        if (normalised != value) {
            setPlainText(gbk::toUnicode(normalised));
        }
    }
    QPlainTextEdit::focusOutEvent(event);
}

}  // namespace kavrun
