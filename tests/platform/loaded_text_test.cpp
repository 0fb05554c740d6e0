#include "platform/loaded_text.h"

#include <gtest/gtest.h>

#include "platform/gbk.h"

namespace kavrun {
namespace {

Text GbkOf(const char* utf8) {
    return gbk::fromUnicode(QString::fromUtf8(utf8));
}

TEST(DecodeLoadedText, Utf8FilesWithChineseTextReadAsUtf8) {
    const char* const texts[] = {
        "中",
        "一",    // E4 B8 80, which GBK would read as two valid characters
        "中文",  //
        "你好",  // E4 BD A0 E5 A5 BD, which GBK would read as three
        "。",    //
        "“引号”",
        "文本文件",
        "txt,,,纯文本文件;;;doc,,,Word 文档;;;",
        "好的👍",
        "naïve 中文 café",
        "Ελληνικά και 中文",
        "©2024 版权所有",
        "𠮷野家",  // a character beyond the BMP first
        "第一行\r\n第二行\n\n  缩进的第三行\t制表符",
        "This file is mostly English, with one word in Chinese at the very end: 完",
    };
    for (const char* text : texts) {
        EXPECT_EQ(DecodeLoadedText(text), GbkOf(text)) << text;
    }
    std::string paragraph;
    for (int i = 0; i < 200; ++i) {
        paragraph +=
            "澈岚扩展名助手用来查询和整理文件扩展名的说明。每一条记录包括扩展名和注释，"
            "注释最长 512 字节。\n";
    }
    EXPECT_EQ(DecodeLoadedText(paragraph), GbkOf(paragraph.c_str()));
}

TEST(DecodeLoadedText, AByteOrderMarkDecides) {
    const std::string mark = "\xEF\xBB\xBF";
    EXPECT_EQ(DecodeLoadedText(mark + "plain"), "plain");
    EXPECT_EQ(DecodeLoadedText(mark + "caf\xC3\xA9"), GbkOf("café"));
    // Only the first mark goes; a second is the text's U+FEFF.
    EXPECT_EQ(DecodeLoadedText(mark + mark + "x"), "\x84\x31\x95\x33x");
    // Bytes that are no UTF-8 after the mark show as U+FFFD.
    EXPECT_EQ(DecodeLoadedText(mark + "a\xD6\xD0"), "a\x84\x31\xA4\x37\x84\x31\xA4\x37");
}

TEST(DecodeLoadedText, GbkTextsThatAreAlsoValidUtf8StayGbk) {
    const Text texts[] = {
        "\xC2\xBD\xC2\xB7",                  // 陆路, "½·" in UTF-8
        "\xC2\xB7",                          // 路, "·"
        "\xD6\xD0\xCE\xC4",                  // 中文: not UTF-8 at all
        "\xB3\xBA\xE1\xB0",                  // 澈岚
        "\xE1\xB0",                          // 岚 alone: a UTF-8 sequence cut short
        "abc \xC4\xA7\xC2\xB5 def",          // ASCII around two characters
        "\xA7\xD0\xA7\xE0\xA7\xD5",          // Cyrillic letters of GBK
        "\xD0\xA1\xD1\x81\xD2\xA1\xD3\x80",  // four characters, each a UTF-8 pair
        "\xC2\x80\xDF\xBF",                  // extension characters, U+0080 and U+07FF
        "\x94\x39\xFC\x36",                  // an emoji in its four-byte form
    };
    for (const Text& text : texts) {
        EXPECT_EQ(DecodeLoadedText(text), text) << text;
    }
    EXPECT_EQ(DecodeLoadedText(std::string("\xC2\xBD\0\xE4\xB8\xAD", 6)), "\xC2\xBD");
}

TEST(DecodeLoadedText, TheRuleGivesUpTheseAmbiguousFiles) {
    // GBK "浣犲ソ" has the bytes of UTF-8 "你好" and holds 浣 (E4BD): it reads
    // as UTF-8.
    EXPECT_EQ(DecodeLoadedText("\xE4\xBD\xA0\xE5\xA5\xBD"), GbkOf("你好"));
    // UTF-8 without a character from U+0800 up that GBK has reads as GBK.
    EXPECT_EQ(DecodeLoadedText("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(DecodeLoadedText("\xF0\x9F\x91\x8D"), "\xF0\x9F\x91\x8D");
    EXPECT_EQ(DecodeLoadedText("\xEE\x80\x80"), "\xEE\x80\x80");  // U+E000, private use
}

}  // namespace
}  // namespace kavrun
