#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace kavrun::testing {
namespace {

TEST(QtClipboard, HoldsTheTextAsUnicode) {
    QtClipboard clipboard;
    // "中文", a lead byte cut from its trail byte, and 0x80.
    ASSERT_TRUE(clipboard.setText("txt,,,\xD6\xD0\xCE\xC4;;;x\x81"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromUtf8("txt,,,中文;;;x\xEF\xBF\xBD"));
    ASSERT_TRUE(clipboard.setText(""));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

}  // namespace
}  // namespace kavrun::testing
