#include "platform/qt/annotation_box.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "platform/gbk.h"

namespace kavrun {

namespace {

// What the widget makes a line break of; each reads back as one CR LF.
bool IsLineBreak(QChar c) {
    switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
        case 0xFDD0:  // frame start
        case 0xFDD1:  // frame end
            return true;
        default:
            return false;
    }
}

// The GBK bytes that `piece` adds to the box's text once inserted: a line
// break of any kind (CR LF counted once) reads back as CR LF, a no-break space
// as a space.
long long BytesOnceInserted(QStringView piece) {
    QString readBack;
    readBack.reserve(piece.size());
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const QChar c = piece[i];
        if (c == u'\r' && i + 1 < piece.size() && piece[i + 1] == u'\n') {
            continue;
        }
        readBack += IsLineBreak(c) ? QChar(u'\n') : c == QChar::Nbsp ? QChar(u' ') : c;
    }
    return static_cast<long long>(FromWidgetLines(readBack).size());
}

// The end of the character (or CR LF) that starts at `at`.
qsizetype UnitEnd(const QString& text, qsizetype at) {
    const bool pair =
        at + 1 < text.size() && ((text[at] == u'\r' && text[at + 1] == u'\n') ||
                                 (text[at].isHighSurrogate() && text[at + 1].isLowSurrogate()));
    return at + (pair ? 2 : 1);
}

}  // namespace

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

AnnotationBox::AnnotationBox(AnnotationEdit* edit, long long typingLimit)
    : edit_(edit), typingLimit_(typingLimit) {
    edit->fitInsertion = [this](const QString& incoming) { return fitTyped(incoming); };
    contentsChanged_ = QObject::connect(edit->document(), &QTextDocument::contentsChange, edit,
                                        [this](int position, int, int added) {
                                            lastEditPosition_ = position;
                                            lastEditAdded_ = added;
                                        });
    textChanged_ = QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] {
        if (!settingText_) {
            userEdited();
        }
    });
}

AnnotationBox::~AnnotationBox() {
    QObject::disconnect(contentsChanged_);
    QObject::disconnect(textChanged_);
    if (edit_) {
        edit_->fitInsertion = nullptr;
    }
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

QString AnnotationBox::fitTyped(const QString& incoming) const {
    // The room is what the limit leaves once the selection is replaced; it is
    // at most the limit, so only the first few hundred characters are looked at.
    const long long kept = static_cast<long long>(text().size()) -
                           BytesOnceInserted(edit_->textCursor().selectedText());
    long long room = typingLimit_ - kept;
    qsizetype end = 0;
    while (end < incoming.size() && room > 0) {
        const qsizetype next = UnitEnd(incoming, end);
        const long long bytes =
            std::max(1LL, BytesOnceInserted(QStringView(incoming).sliced(end, next - end)));
        if (bytes > room) {
            break;
        }
        room -= bytes;
        end = next;
    }
    return incoming.left(end);
}

void AnnotationBox::userEdited() {
    // Typing beyond the limit is taken back from the end of what was just
    // inserted, character by character, as a limited edit box refuses it.
    // (Pastes and commits were already cut to fit, so this is a key or two.)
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
