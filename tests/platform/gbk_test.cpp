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

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");

Text EveryGbkCode() {
    Text all;
    for (int b = 0; b < 0x80; ++b) {
        all.push_back(static_cast<char>(b));
    }
    all += "\x80\xFF";
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail != 0x7F) {
                all.push_back(static_cast<char>(lead));
                all.push_back(static_cast<char>(trail));
            }
        }
    }
    return all;
}

TEST(GbkConversion, NothingCarriesOverFromAnEarlierText) {
    // An emoji once made every later text fall back character by character.
    ASSERT_EQ(fromUnicode(QString::fromUtf8("a") + kEmoji), "a\x94\x39\xFC\x36");
    const Text all = EveryGbkCode();
    const QString decoded = toUnicode(all);
    EXPECT_EQ(fromUnicode(decoded), all);
    // Code by code too, each after an emoji.
    for (std::size_t i = 0x82; i < all.size(); i += 2) {
        fromUnicode(kEmoji);
        const Text code = all.substr(i, 2);
        ASSERT_EQ(fromUnicode(toUnicode(code)), code) << i;
    }
    EXPECT_EQ(fromUnicode(QString(QChar(0x20AC))), "\x80");
    EXPECT_EQ(fromUnicode(QString(QChar(0xE000))), "\xAA\xA1");  // user-defined area
}

TEST(GbkConversion, EveryCharacterOutsideGbkHasAFourByteFormThatReadsBack) {
    struct Case {
        char32_t character;
        Text bytes;
    };
    const Case cases[] = {
        {0x0080, "\x81\x30\x81\x30"},   // the first four-byte code
        {0x00E5, "\x81\x30\x8A\x32"},   // å
        {0x01F9, "\x83\x36\xC8\x30"},   // GB18030 has A8BF, code page 936's U+E7C8
        {0x1E3F, "\x81\x35\xF4\x37"},   // GB18030 has A8BC, code page 936's U+E7C7
        {0x2E81, "\x83\x36\xC9\x34"},   // FE50 in GB18030
        {0x2FF0, "\x83\x36\xC8\x32"},   // A98A in GB18030
        {0x4DAE, "\x83\x36\xCF\x39"},   // FE9F in GB18030
        {0xFFFD, "\x84\x31\xA4\x37"},   //
        {0xFFFF, "\x84\x31\xA4\x39"},   // the last BMP code point
        {0x10000, "\x90\x30\x81\x30"},  // the first beyond the BMP
        {0x1F600, "\x94\x39\xFC\x36"},  // an emoji
        {0x10FFFF, "\xE3\x32\x9A\x35"},
    };
    for (const Case& c : cases) {
        const QString one = QString::fromUcs4(&c.character, 1);
        EXPECT_EQ(fromUnicode(one), c.bytes) << std::hex << static_cast<unsigned>(c.character);
        EXPECT_EQ(toUnicode(c.bytes), one) << std::hex << static_cast<unsigned>(c.character);
        // Between other text, after an emoji.
        EXPECT_EQ(fromUnicode(kEmoji + "x" + one + QChar(0x4E2D)),
                  "\x94\x39\xFC\x36x" + c.bytes + "\xD6\xD0");
    }
    // Code page 936 keeps its private-use character at A8BF.
    EXPECT_EQ(toUnicode("\xA8\xBF"), QString(QChar(0xE7C8)));
    EXPECT_EQ(fromUnicode(QString(QChar(0xE7C8))), "\xA8\xBF");
}

TEST(GbkConversion, ALoneSurrogateIsWrittenAsTheReplacementCharacter) {
    const Text replacement = "\x84\x31\xA4\x37";
    struct Case {
        QString text;
        Text bytes;
    };
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    const Case cases[] = {
        {QString(high), replacement},
        {QString(low), replacement},
        {QString("a") + high + "b", "a" + replacement + "b"},
        {QString("a") + low + high, "a" + replacement + replacement},
        {QString(high) + high + low, replacement + "\x94\x39\xFC\x36"},
        {QString(QChar(0xFFFD)), replacement},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fromUnicode(c.text), c.bytes) << c.text.size();
    }
    // Read back, each is U+FFFD, as are bytes that do not decode; and U+FFFD
    // is written the same way again.
    EXPECT_EQ(toUnicode(replacement), QString(QChar(0xFFFD)));
    EXPECT_EQ(fromUnicode(toUnicode("a\xD6")), "a" + replacement);
}

TEST(GbkConversion, BytesThatDoNotDecodeGiveOneReplacementEach) {
    struct Case {
        std::string bytes;
        QString shown;
    };
    const QString r(QChar(0xFFFD));
    const Case cases[] = {
        {"a\x81\x20z", "a" + r + " z"},   // no trail byte: the blank stays
        {"\x81\x7F", r + "\x7F"},         // 0x7F is no trail byte
        {"\xD6\xFF", r + QChar(0xF8F5)},  // nor is 0xFF, a character of its own
        {"\x81\x30z", r + "0z"},          // a four-byte code cut short
        {"\x81\x30\x81", r + "0" + r},    //
        {"\x84\x31\xA5\x30", r},          // past the last BMP four-byte code
        {"\x8F\x39\xFE\x39", r},          // unassigned, before U+10000
        {"\xE3\x32\x9A\x36", r},          // past U+10FFFF
        {"\xFE\x39\xFE\x39", r},          // the last four-byte code
        {"\x80\xFF", QString(QChar(0x20AC)) + QChar(0xF8F5)},  // single bytes of code page 936
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUnicode(c.bytes), c.shown) << c.bytes;
    }
}

}  // namespace
}  // namespace kavrun::gbk
