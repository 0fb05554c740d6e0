// The annotation box's typing limit applied to pastes, drops and input
// methods: what does not fit is never inserted, so a paste of any size comes
// back at once (the ctest time-out is the guard: before, a million characters
// on one line did not finish in 45 s).
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include <gtest/gtest.h>

#include "inputdlg/input_area.h"
#include "platform/gbk.h"
#include "platform/literal.h"
#include "platform/qt/annotation_box.h"
#include "platform/qt/annotation_edit.h"

namespace kavrun::testing {
namespace {

constexpr long long kLimit = 512;

class AnnotationPaste : public ::testing::Test {
  protected:
    AnnotationPaste() {
        box_.setChangeHandler([this] { ++changes_; });
        // The most the widget held, and so laid out, at any moment.
        QObject::connect(edit_.document(), &QTextDocument::contentsChange, &edit_, [this] {
            mostHeld_ = std::max(mostHeld_, edit_.document()->characterCount());
        });
    }

    // Sets `before` as the program does, selects `selectFrom`..`selectTo`
    // (characters), and pastes `pasted` with Ctrl+V.
    void Paste(const Text& before, int selectFrom, int selectTo, const QString& pasted) {
        box_.setText(before);
        Select(selectFrom, selectTo);
        mostHeld_ = 0;
        QApplication::clipboard()->setText(pasted);
        QTest::keySequence(&edit_, QKeySequence::Paste);
    }

    // The box never held more than it ends with: nothing was inserted only
    // to be taken back.
    bool NeverHeldMore() const { return mostHeld_ <= edit_.document()->characterCount(); }

    void Select(int from, int to) {
        QTextCursor cursor(edit_.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        edit_.setTextCursor(cursor);
    }

    AnnotationEdit edit_;
    AnnotationBox box_{&edit_, kLimit};
    int changes_ = 0;
    int mostHeld_ = 0;
};

Text Repeat(const Text& unit, std::size_t times) {
    Text out;
    for (std::size_t i = 0; i < times; ++i) {
        out += unit;
    }
    return out;
}

TEST_F(AnnotationPaste, WhatDoesNotFitIsNeverInserted) {
    const Text zhong = Gbk("中");
    struct Case {
        const char* what;
        Text before;
        int selectFrom, selectTo;
        QString pasted;
        Text after;
    };
    const Case cases[] = {
        {"a million ASCII characters into an empty box", "", 0, 0,
         QString(1'000'000, QLatin1Char('a')), Text(512, 'a')},
        {"300 000 Chinese characters into an empty box", "", 0, 0, QString(300'000, QChar(0x4E2D)),
         Repeat(zhong, 256)},
        {"a million ASCII characters over a selection", "head[sel]tail", 4, 9,
         QString(1'000'000, QLatin1Char('a')), "head" + Text(504, 'a') + "tail"},
        // 507 bytes of room: the 254th double-byte character does not fit and is
        // left out whole.
        {"300 000 Chinese characters over a selection, an odd room", "ab[sel]xyz", 2, 7,
         QString(300'000, QChar(0x4E2D)), "ab" + Repeat(zhong, 253) + "xyz"},
        {"over a selection of Chinese text", Repeat(zhong, 100), 10, 60,
         QString(300'000, QChar(0x4E2D)), Repeat(zhong, 256)},
        // A line break reads back as CR LF, two bytes; CR LF pasted is one break.
        {"line breaks count as CR LF", "", 0, 0,
         QString::fromLatin1("ab\r\ncd\ne").repeated(100'000),
         Repeat("ab\r\ncd\r\ne", 56) + "ab\r\ncd\r\n"},
        // 4 bytes in GB18030's form; never split into half a surrogate pair.
        {"characters outside GBK", "abc", 3, 3, QString::fromUtf8("😀").repeated(200'000),
         "abc" + gbk::fromUnicode(QString::fromUtf8("😀").repeated(127))},
        {"into a full box", Text(512, 'p'), 100, 100, QString(1'000'000, QLatin1Char('a')),
         Text(512, 'p')},
        {"a small paste that fits", "ab", 1, 1, QStringLiteral("XYZ"), "aXYZb"},
    };
    for (const Case& c : cases) {
        Paste(c.before, c.selectFrom, c.selectTo, c.pasted);
        const Text after = box_.text();
        EXPECT_LE(after.size(), 512u) << c.what;
        EXPECT_EQ(after, c.after) << c.what;
        EXPECT_TRUE(NeverHeldMore()) << c.what << ": the whole paste went in first";
    }
}

TEST_F(AnnotationPaste, TheChangeHandlerRunsForAPaste) {
    box_.setText("");
    const int before = changes_;
    QApplication::clipboard()->setText(QString(100'000, QLatin1Char('a')));
    edit_.paste();
    EXPECT_GT(changes_, before);
    EXPECT_EQ(box_.text(), Text(512, 'a'));
}

TEST_F(AnnotationPaste, ADropIsLimitedLikeAPaste) {
    box_.setText("");
    QMimeData dragged;
    dragged.setText(QString(1'000'000, QLatin1Char('d')));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit_.viewport(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    mostHeld_ = 0;
    QApplication::sendEvent(edit_.viewport(), &drop);
    EXPECT_EQ(box_.text(), Text(512, 'd'));
    EXPECT_TRUE(NeverHeldMore());
}

TEST_F(AnnotationPaste, AnInputMethodCommitIsLimitedBeforeItIsInserted) {
    box_.setText(Text(500, 'p'));
    edit_.moveCursor(QTextCursor::End);
    QInputMethodEvent commit;
    commit.setCommitString(QString(100'000, QChar(0x4E2D)));
    mostHeld_ = 0;
    QApplication::sendEvent(&edit_, &commit);
    EXPECT_EQ(box_.text(), Text(500, 'p') + Repeat(Gbk("中"), 6));
    EXPECT_TRUE(NeverHeldMore());
}

TEST_F(AnnotationPaste, TypingStillStopsAtTheLimit) {
    box_.setText(Text(509, 'p'));
    edit_.moveCursor(QTextCursor::End);
    QTest::keyClicks(&edit_, "abcd");
    EXPECT_EQ(box_.text(), Text(509, 'p') + "abc");
}

TEST_F(AnnotationPaste, TextSetByTheProgramIsKeptWhole) {
    const Text long_text = Repeat("0123456789", 10'000);
    box_.setText(long_text);
    EXPECT_EQ(box_.text(), long_text);
    // Nothing more fits; selecting part of it frees room for a paste.
    Paste(long_text, 100, 100, QStringLiteral("x"));
    EXPECT_EQ(box_.text(), long_text);
    Paste(long_text, 0, 99'600, QString(1'000'000, QLatin1Char('a')));
    EXPECT_EQ(box_.text(), Text(112, 'a') + long_text.substr(99'600));
}

// The text input dialog's input area and the extension box have no such limit.
TEST(UnlimitedBoxes, TakeALongPasteWhole) {
    const QString pasted =
        QString(50'000, QLatin1Char('a')) + QString(50'000, QChar(0x4E2D)) + QStringLiteral("z");
    QApplication::clipboard()->setText(pasted);
    InputArea area(nullptr);
    area.paste();
    EXPECT_EQ(area.toPlainText(), pasted);

    QLineEdit extension;
    extension.setMaxLength(32767);
    QApplication::clipboard()->setText(QString(20'000, QChar(0x4E2D)));
    extension.paste();
    EXPECT_EQ(extension.text(), QString(20'000, QChar(0x4E2D)));
}

}  // namespace
}  // namespace kavrun::testing
