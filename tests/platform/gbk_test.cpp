#include "platform/gbk.h"

#include <gtest/gtest.h>

namespace kavrun::gbk {
namespace {

TEST(GbkConversion, EveryGbkCharacterRoundTrips) {
    // Every byte below 0x80, 0x80 itself, 0xFF, and every double-byte code.
    Text all;
    for (int b = 1; b < 0x80; ++b) {
        all.push_back(static_cast<char>(b));
    }
    all += "\x80\xFF";
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) {
                continue;
            }
            all.push_back(static_cast<char>(lead));
            all.push_back(static_cast<char>(trail));
        }
    }
    EXPECT_EQ(fromUnicode(toUnicode(all)), all);
}

TEST(GbkConversion, KnownCharacters) {
    EXPECT_EQ(toUnicode("\xD6\xD0\xCE\xC4"), QString::fromUtf8("中文"));
    EXPECT_EQ(toUnicode("\x80"), QString(QChar(0x20AC)));
    EXPECT_EQ(fromUnicode(QString::fromUtf8("澈岚")), "\xB3\xBA\xE1\xB0");
}

TEST(GbkConversion, CharactersOutsideGbkUseTheFourByteForm) {
    const QString emoji = QString::fromUtf8("a\xF0\x9F\x98\x80z");
    const Text bytes = fromUnicode(emoji);
    EXPECT_EQ(bytes, "a\x94\x39\xFC\x36z");
    EXPECT_EQ(toUnicode(bytes), emoji);
}

TEST(GbkConversion, BytesThatDoNotDecodeStillShow) {
    EXPECT_EQ(toUnicode("ab\xD6"), QString::fromUtf8("ab\xEF\xBF\xBD"));
    EXPECT_EQ(toUnicode("\xD6"), QString(QChar(QChar::ReplacementCharacter)));
    EXPECT_FALSE(toUnicode("a\x81\x20z").isEmpty());
    EXPECT_EQ(toUnicode(std::string_view("a\0b", 3)).size(), 3);
}

}  // namespace
}  // namespace kavrun::gbk
