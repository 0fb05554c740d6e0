/*
 * Tests the byte-oriented helpers on GBK-style Text. Positions and lengths count bytes from 1. A
 * high byte such as 0x80 or 0xB0 is a lead byte that takes the next byte as its trail, so find,
 * split and the case changes never match or alter a trail byte. The cases pin down how
 * out-of-range positions and counts are clamped, when split keeps empty pieces, and how toNumber
 * reads a leading number, including full-width characters and overflow.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kavrun::text {
namespace {

// "中" in GBK, and a double-byte character whose trail byte is the ASCII "a".
constexpr char kZhong[] = "\xD6\xD0";
// Its trail byte 0x61 is ASCII 'a', so a search for 'a' must step over it.
constexpr char kTrailA[] = "\xB0\x61";
// The lowest lead byte: the byte after it, ASCII or not, is its trail byte.
constexpr char kLowestLead[] = "\x80";

// left, right and middle clamp instead of failing. A count beyond the text gives what there is, a
// zero or negative count gives an empty result, and a middle start below 1 or past the end gives
// an empty result. replaceAt reads a start below 1 as 1 and appends when the start lies past the
// end. Cuts never look at characters, so left can split a double-byte character.
TEST(TextOperations, CutsCountBytes) {
    struct Case {
        const char* name;
        Text actual;
        Text expected;
    };
    const Case cases[] = {
        {"left within", left("abcdef", 2), "ab"},
        {"left beyond", left("abc", 10), "abc"},
        {"left zero", left("abc", 0), ""},
        {"left negative", left("abc", -3), ""},
        {"left cuts a character", left(Text("a") + kZhong, 2), "a\xD6"},
        {"right within", right("abcdef", 2), "ef"},
        {"right beyond", right("abc", 9), "abc"},
        {"right zero", right("abc", 0), ""},
        {"middle", middle("abcdef", 2, 3), "bcd"},
        {"middle runs out", middle("abcdef", 5, 9), "ef"},
        {"middle start below 1", middle("abc", 0, 2), ""},
        {"middle start beyond", middle("abc", 4, 1), ""},
        {"middle n zero", middle("abc", 1, 0), ""},
        {"replace at", replaceAt("abcdef", 2, 2, "XY"), "aXYdef"},
        {"replace start below 1", replaceAt("abc", -5, 1, "X"), "Xbc"},
        {"replace beyond end appends", replaceAt("abc", 10, 2, "X"), "abcX"},
        {"replace n beyond removes rest", replaceAt("abcdef", 3, 99, "X"), "abX"},
        {"replace n zero inserts", replaceAt("abc", 2, 0, "X"), "aXbc"},
        {"bytes to text stops at zero", bytesToText(std::string_view("ab\0cd", 5)), "ab"},
        {"number to text", numberToText(-1234567), "-1234567"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.name;
    }
}

// find returns the 1-based byte position of the match, or -1. A start below 1 is read as 1, and a
// start past the end gives -1. The scan walks character by character, so a match begins only at a
// character's first byte. For example, in D6 D0 D0 the D0 found is at 3, not the trail byte at 2.
TEST(TextOperations, FindStepsOverDoubleByteCharacters) {
    struct Case {
        Text t;
        Text s;
        long long start;
        bool ignoreCase;
        long long expected;
    };
    const Case cases[] = {
        {"abcabc", "c", 1, false, 3},
        {"abcabc", "c", 4, false, 6},
        {"abcabc", "c", -7, false, 3},
        {"abc", "c", 4, false, -1},
        {"abc", "C", 1, false, -1},
        {"abc", "C", 1, true, 3},
        {Text(kTrailA) + "a", "a", 1, false, 3},  // the trail byte is not a match
        {Text(kTrailA) + "A", "a", 1, true, 3},
        // Folding is for ASCII letters: two characters that differ only in
        // the case of their trail byte's value are different characters.
        {"\xB0\x41", kTrailA, 1, true, -1},
        {Text("x") + kTrailA, "X\xB0\x61", 1, true, 1},
        {Text("x") + kZhong + "y", kZhong, 1, false, 2},
        {"\xD6\xD0\xD0", "\xD0", 1, false, 3},
        {"<LINK>x", "<link>", 1, true, 1},
        {Text(kLowestLead) + "a", "a", 1, false, -1},
        {Text(kLowestLead) + "A", "a", 1, true, -1},
        {Text(kLowestLead) + "aa", "a", 1, false, 3},
        {Text(kLowestLead) + "Aa", "A", 1, true, 3},
        {"\x7F" + Text("a"), "a", 1, false, 2},  // the highest single byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find(c.t, c.s, c.start, c.ignoreCase), c.expected)
            << "find('" << c.t << "', '" << c.s << "', " << c.start << ")";
    }
}

// Only ASCII letters that are not trail bytes change. kTrailA's trail byte and the byte after 0x80
// stay as they are.
TEST(TextOperations, CaseChangesAsciiLettersOnly) {
    EXPECT_EQ(upper(Text("a") + kTrailA + "z\xA3\xE1"), Text("A") + kTrailA + "Z\xA3\xE1");
    EXPECT_EQ(lower(Text("A\xB0\x41Z")), Text("a\xB0\x41z"));
    EXPECT_EQ(upper("\x81"), "\x81");  // a lone lead byte at the end
    EXPECT_EQ(lower(Text(kLowestLead) + "AB"), Text(kLowestLead) + "Ab");
    EXPECT_EQ(upper(Text(kLowestLead) + "ab"), Text(kLowestLead) + "aB");
    EXPECT_EQ(lower("\x7F" + Text("AB")), "\x7F" + Text("ab"));
}

// An empty text gives no pieces. A separator at the end adds no empty last piece, but one at the
// start or two in a row do. Matching runs left to right without overlap, so in a;;;;b the first
// three semicolons separate and ';b' is left.
TEST(TextOperations, SplitKeepsEmptyPiecesButNoneAfterATrailingSeparator) {
    struct Case {
        Text t;
        Text separator;
        std::vector<Text> expected;
    };
    const std::vector<Case> cases = {
        {"", ";", {}},
        {"a;b", ";", {"a", "b"}},
        {";a", ";", {"", "a"}},
        {"a;;b", ";", {"a", "", "b"}},
        {"a;", ";", {"a"}},
        {";", ";", {""}},
        {"a;;;;b", ";;;", {"a", ";b"}},
        // 0x81 takes the first ";" as its trail byte, so no separator follows
        {"a\x81;;;b", ";;;", {"a\x81;;;b"}},
        {"ab\x81", ";", {"ab\x81"}},
        // and so does the lowest lead byte
        {"a" + Text(kLowestLead) + ";;;b", ";;;", {"a" + Text(kLowestLead) + ";;;b"}},
        {"a" + Text(kLowestLead) + ";;;;b", ";;;", {"a" + Text(kLowestLead) + ";", "b"}},
        {Text(kLowestLead) + ";a;b", ";", {Text(kLowestLead) + ";a", "b"}},
        {Text(kZhong) + "," + kZhong, ",", {kZhong, kZhong}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split(c.t, c.separator), c.expected) << "split('" << c.t << "')";
    }
}

// toNumber skips leading blanks, reads a sign, fraction and exponent, and ignores whatever
// follows. Text with no number gives 0, and hex and 'inf' are not read. Full-width digits, minus
// and blank count as their ASCII forms. Range is judged by value: .49e324 is 4.9e323, which
// exceeds the double range and gives HUGE_VAL.
TEST(TextOperations, ToNumberReadsTheLeadingDecimalNumber) {
    struct Case {
        Text t;
        double expected;
    };
    const Case cases[] = {
        {"8080", 8080},
        {"8o80", 8},
        {"", 0},
        {"abc", 0},
        {"  -12.5xyz", -12.5},
        {"+7", 7},
        {"1e3", 1000},
        {"2e", 2},
        {".5", 0.5},
        {"-", 0},
        {"\xA3\xB1\xA3\xB2", 12},          // full-width "12"
        {"\xA1\xA1\xA3\xAD\xA3\xB3", -3},  // full-width blank, minus, 3
        {"inf", 0},
        {"0x10", 0},
        {"1e999", HUGE_VAL},
        // Out of range: judged by size, not by spelling.
        {"0.5e400", HUGE_VAL},
        {".49e324", HUGE_VAL},
        {"-0.5e400", -HUGE_VAL},
        {"1" + Text(400, '0'), HUGE_VAL},
        {"1e-999", 0},
        {"0.000001e-400", 0},
        {"12e99999999999999999999999", HUGE_VAL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toNumber(c.t), c.expected) << "toNumber('" << c.t << "')";
    }
    // toInteger drops the fraction toward zero, so -7.9 gives -7, and a value beyond the long long
    // range is capped at its maximum.
    EXPECT_EQ(toInteger("-7.9"), -7);
    EXPECT_EQ(toInteger("7.9"), 7);
    EXPECT_EQ(toInteger("1e30"), std::numeric_limits<long long>::max());
}

}  // namespace
}  // namespace kavrun::text
