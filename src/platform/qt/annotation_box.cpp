#include "platform/qt/annotation_box.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/gbk.h"

namespace kavrun {

QString ToWidgetLines(const Text& text) {
    QString lines = gbk::toUnicode(text);
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lines;
}

Text FromWidgetLines(const QString& text) {
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return gbk::fromUnicode(lines);
}

AnnotationBox::AnnotationBox(QPlainTextEdit* edit, long long typingLimit)
    : edit_(edit), typingLimit_(typingLimit) {
    QObject::connect(edit->document(), &QTextDocument::contentsChange, edit,
                     [this](int position, int, int added) {
                         lastEditPosition_ = position;
                         lastEditAdded_ = added;
                     });
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] {
        if (!settingText_) {
            userEdited();
        }
    });
}

Text AnnotationBox::text() const {
    return edit_ ? FromWidgetLines(edit_->toPlainText()) : Text();
}

void AnnotationBox::setText(const Text& text) {
    if (edit_) {
        settingText_ = true;
        edit_->setPlainText(ToWidgetLines(text));
        settingText_ = false;
    }
    changed();
}

void AnnotationBox::resize(int width, int height) {
    if (edit_) {
        edit_->resize(width, height);
    }
}

void AnnotationBox::userEdited() {
    // Typing beyond the limit is taken back from the end of what was just
    // inserted, character by character, as a limited edit box refuses it.
    long long excess = static_cast<long long>(text().size()) - typingLimit_;
    if (excess > 0 && lastEditAdded_ > 0) {
        const QString inserted = edit_->toPlainText().mid(lastEditPosition_, lastEditAdded_);
        int keep = static_cast<int>(inserted.size());
        while (keep > 0 && excess > 0) {
            const int size = (keep >= 2 && inserted[keep - 1].isLowSurrogate()) ? 2 : 1;
            excess -=
                static_cast<long long>(FromWidgetLines(inserted.mid(keep - size, size)).size());
            keep -= size;
        }
        settingText_ = true;
        QTextCursor cursor(edit_->document());
        cursor.setPosition(lastEditPosition_ + keep);
        cursor.setPosition(lastEditPosition_ + static_cast<int>(inserted.size()),
                           QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        edit_->setTextCursor(cursor);
        settingText_ = false;
        lastEditAdded_ = 0;
    }
    changed();
}

void AnnotationBox::changed() {
    if (onChange_) {
        onChange_();
    }
}

}  // namespace kavrun
