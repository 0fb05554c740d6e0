// The real annotation box's text through the GBK conversion.

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <gtest/gtest.h>

#include "platform/qt/annotation_box.h"
#include "platform/qt/annotation_edit.h"

namespace kavrun::testing {
namespace {

void TypeAtEnd(QPlainTextEdit& edit, const QString& typed) {
    edit.moveCursor(QTextCursor::End);
    QInputMethodEvent commit;  // what a Chinese input method sends
    commit.setCommitString(typed);
    QCoreApplication::sendEvent(&edit, &commit);
}

TEST(AnnotationBoxText, TheEuroSignIsByte80AfterAnEmoji) {
    AnnotationEdit edit;
    AnnotationBox box(&edit, 512);
    const Text emoji = "\x94\x39\xFC\x36";
    box.setText(emoji);
    ASSERT_EQ(edit.toPlainText(), QString::fromUtf8("\xF0\x9F\x98\x80"));
    ASSERT_EQ(box.text(), emoji);  // an emoji has gone through the encoder

    TypeAtEnd(edit, QString::fromUtf8("€"));
    EXPECT_EQ(box.text(), emoji + "\x80");
    box.setText("\x80");
    EXPECT_EQ(box.text(), "\x80");
    // A user-defined character and a character GB18030 writes in two bytes.
    box.setText("\xAA\xA1\xA8\xBF");
    EXPECT_EQ(box.text(), "\xAA\xA1\xA8\xBF");
    TypeAtEnd(edit, QString(QChar(0x01F9)));
    EXPECT_EQ(box.text(), "\xAA\xA1\xA8\xBF\x83\x36\xC8\x30");
}

}  // namespace
}  // namespace kavrun::testing
