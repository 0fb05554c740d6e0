/*
 * Checks the exchange text both ways: ParseExchangeText against a table of worked texts, and the
 * two Format functions against a StoreTest database. The table fixes the parse rules: ";;;"
 * separates entries and the first ",,," splits extension from annotation. Anything after a second
 * ",,," in an entry is dropped, and a single trailing ";;;" adds nothing. Bytes from 0x80 up carry
 * the next byte with them. The store tests show that both forms keep fields byte for byte and that
 * the exchange form parses back to the same entries.
 */
#include "exchange/exchange_text.h"

#include <gtest/gtest.h>

#include "store/store_fixture.h"

namespace kavrun::testing {
namespace {

TEST(ParseExchangeText, WorkedExamples) {
    struct Case {
        Text text;
        std::vector<ImportEntry> entries;
    };
    const Text lowestLead = "\x80";
    // Trace of "x,,,\x80;;;;y,,,z": 0x80 takes the first ';', so the next three form the
    // separator, and the annotation is "\x80;".
    const std::vector<Case> cases = {
        {"", {}},
        {"txt,,,Text file", {{"txt", "Text file"}}},
        {"txt,,,A;;;doc,,,B", {{"txt", "A"}, {"doc", "B"}}},
        {"txt,,,A;;;", {{"txt", "A"}}},
        {"txt,,,A;;;;;;", {{"txt", "A"}, {"", ""}}},
        {";;;txt,,,A", {{"", ""}, {"txt", "A"}}},
        {";;;", {{"", ""}}},
        {"txt", {{"txt", ""}}},
        {"txt,,,", {{"txt", ""}}},
        {",,,A", {{"", "A"}}},
        {"txt,,,A,,,B", {{"txt", "A"}}},
        {"txt,,,,A", {{"txt", ",A"}}},
        {"txt,,,,,,A", {{"txt", ""}}},
        {"txt;;;;doc,,,B", {{"txt", ""}, {";doc", "B"}}},
        {"txt,,,A\r\n;;;\r\ndoc,,,B\r\n", {{"txt", "A\r\n"}, {"\r\ndoc", "B\r\n"}}},
        {"txt,,,line 1\r\nline 2", {{"txt", "line 1\r\nline 2"}}},
        // A lead byte takes the next byte along, so no separator starts there.
        {"a\x81;;;b", {{"a\x81;;;b", ""}}},
        // So does 0x80, the lowest lead byte.
        {"a" + lowestLead + ";;;b", {{"a" + lowestLead + ";;;b", ""}}},
        {"x,,," + lowestLead + ";;;;y,,,z", {{"x", lowestLead + ";"}, {"y", "z"}}},
        {lowestLead + ",,,,a", {{lowestLead + ",", "a"}}},
        {"\xD6\xD0,,,\xCE\xC4;;;x\x81", {{"\xD6\xD0", "\xCE\xC4"}, {"x\x81", ""}}},
        {std::string("a\0b,,,c", 7), {{std::string("a\0b", 3), "c"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseExchangeText(c.text), c.entries) << c.text;
    }
}

class ExchangeFormsTest : public StoreTest {};

TEST_F(ExchangeFormsTest, EmptyDatabaseGivesTheEmptyText) {
    EXPECT_EQ(FormatReadableText(db_), "");
    EXPECT_EQ(FormatExchangeText(db_), "");
}

TEST_F(ExchangeFormsTest, OneEmptyRecord) {
    ASSERT_TRUE(db_.AppendRecord("", ""));
    EXPECT_EQ(FormatReadableText(db_), "\r\n");
    EXPECT_EQ(FormatExchangeText(db_), ",,,");
    // One record with empty fields exports as a bare ",,," and parses back to one empty entry,
    // unlike the empty database.
    EXPECT_EQ(ParseExchangeText(FormatExchangeText(db_)), (std::vector<ImportEntry>{{"", ""}}));
}

TEST_F(ExchangeFormsTest, FormsKeepFieldsAsStoredAndRoundTrip) {
    ASSERT_TRUE(db_.AppendRecord("TXT", "Text\r\nfile"));
    ASSERT_TRUE(db_.AppendRecord("doc", " Word "));
    ASSERT_TRUE(db_.AppendRecord("\xD6\xD0", ""));
    db_.GoTo(2);
    ASSERT_TRUE(db_.MarkDeleted());  // marked records are exported too
    EXPECT_EQ(FormatReadableText(db_),
              "TXT\r\nText\r\nfile\r\n\r\ndoc\r\n Word \r\n\r\n\xD6\xD0\r\n");
    EXPECT_EQ(FormatExchangeText(db_), "TXT,,,Text\r\nfile;;;doc,,, Word ;;;\xD6\xD0,,,");
    EXPECT_EQ(
        ParseExchangeText(FormatExchangeText(db_)),
        (std::vector<ImportEntry>{{"TXT", "Text\r\nfile"}, {"doc", " Word "}, {"\xD6\xD0", ""}}));
    // Readable text without separators reads as one entry.
    EXPECT_EQ(ParseExchangeText("TXT\r\nText"), (std::vector<ImportEntry>{{"TXT\r\nText", ""}}));
}

}  // namespace
}  // namespace kavrun::testing
