#include <gtest/gtest.h>

#include "store/extension_database.h"

namespace kavrun {
namespace {

TEST(NormaliseKey, FoldsCaseAndBlanksOfWholeCharacters) {
    struct Case {
        Text text;
        Text expected;
    };
    const Case cases[] = {
        {"doc", "DOC"},
        {"d oc ", "DOC"},
        {"d\xA1\xA1oc", "DOC"},                    // full-width blank dropped
        {"\xA3\xE4\xA3\xEF", "\xA3\xE4\xA3\xEF"},  // full-width letters stay
        {"\xB0\x61x", "\xB0\x61X"},                // trail byte "a" is not a letter
        {"\xB0\x20x", "\xB0\x20X"},                // nor is a trail byte a blank
        {"\x80\x20x", "\x80\x20X"},                // 0x80, the lowest lead byte, too
        {"\x80\x61 b", "\x80\x61\x42"},            // its trail "a" stays, "b" is folded
        {"   ", ""},
        {"", ""},
        {std::string("ab\0cd", 5), "AB"},
        {std::string(60, 'x'), std::string(50, 'X')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormaliseKey(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(NormaliseKey("d oc", IgnoreCase), "D OC");
    EXPECT_EQ(NormaliseKey("d oc", IgnoreSpaces), "doc");
}

TEST(StoredValue, CutsOnWholeCharactersAndStopsAtZero) {
    struct Case {
        std::string value;
        int width;
        std::string stored;
    };
    const std::string lead49 = std::string(49, 'a');
    const Case cases[] = {
        {std::string(51, 'a'), 50, std::string(50, 'a')},
        {lead49 + "\xD6\xD0", 50, lead49},  // the split character left out
        {std::string(48, 'a') + "\xD6\xD0", 50, std::string(48, 'a') + "\xD6\xD0"},  // fits exactly
        {std::string(512, '\x81'), 512, std::string(512, '\x81')},
        {std::string(513, '\x81'), 512, std::string(512, '\x81')},
        {"\xC4\xE3\xBA\xC3", 3, "\xC4\xE3"},
        {"abc\x81", 50, "abc"},  // a lead byte without its trail byte
        {"ab,,\x81", 50, "ab,,"},
        {std::string("a\0b", 3), 50, "a"},
        {std::string("a\x81\0b", 4), 50, "a"},
        {"trail  ", 50, "trail  "},
        {"", 50, ""},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoredValue(c.value, c.width), c.stored) << c.value << " width " << c.width;
    }
}

}  // namespace
}  // namespace kavrun
