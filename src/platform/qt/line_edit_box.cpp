/*
 * Adapts a QLineEdit to the program's TextBox by converting between GBK and Unicode, and calls the
 * change handler after user edits and after program sets.
 */
#include "platform/qt/line_edit_box.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include "platform/gbk.h"

namespace kavrun {

LineEditBox::LineEditBox(QLineEdit* edit) : edit_(edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { changed(); });
}

Text LineEditBox::text() const {
    return edit_ ? gbk::fromUnicode(edit_->text()) : Text();
}

void LineEditBox::setText(const Text& text) {
    if (edit_) {
        // The widget's signals are blocked while setting, so the handler runs once, through
        // changed() below.
        const QSignalBlocker blocker(edit_);
        edit_->setText(gbk::toUnicode(text));
    }
    changed();
}

void LineEditBox::changed() {
    if (onChange_) {
        onChange_();
    }
}

}  // namespace kavrun
