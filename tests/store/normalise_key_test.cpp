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

TEST(StoredValue, CutsBytesAndStopsAtZero) {
    EXPECT_EQ(StoredValue(std::string(51, 'a'), 50), std::string(50, 'a'));
    EXPECT_EQ(StoredValue(std::string(49, 'a') + "\xD6\xD0", 50), std::string(49, 'a') + "\xD6");
    EXPECT_EQ(StoredValue(std::string("a\0b", 3), 50), "a");
    EXPECT_EQ(StoredValue("trail  ", 50), "trail  ");
}

}  // namespace
}  // namespace kavrun
