/*
 * Checks RecordSearch against nine GBK-encoded records: which record numbers a needle finds and in
 * what order, how a found row shows its extension and the first line of its annotation, how Stop
 * and Start drop and rebuild the results, and what a closed store or a zero byte inside stored
 * text gives. Several records are traps where a GBK trail byte, or a byte pair spanning two
 * characters, would look like a match. The expected lists therefore require the search to compare
 * whole characters and to fold only single-byte ASCII letters. Results are read again after each
 * SetNeedle, with no second Start.
 */
#include "search/record_search.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/literal.h"
#include "search/search_fixture.h"

namespace kavrun::testing {
namespace {

class RecordSearchTest : public SearchTest {
  protected:
    // The records become numbers 1 to 9 in this order, and every expected list below counts on
    // those numbers.
    void SetUp() override {
        SearchTest::SetUp();
        // Gbk() turns the source's UTF-8 into the stored GBK bytes.
        Append("txt", Gbk("Plain text\r\nsecond line"));
        Append("pdf", Gbk("便携文档格式 (Portable Document Format)"));
        Append("DOC", Gbk("Word 文档"));
        // Record 4 holds 中文 in both its fields, and the case for that needle expects it only once.
        Append(Gbk("中文"), Gbk("扩展名本身是中文"));
        // 中文 is D6 D0 CE C4: the bytes D0 CE across its two characters are 形.
        Append("hz", Gbk("中文"));
        // Record 6 holds 形 as a real character: the true hit that follows record 5's false one.
        Append("shp", Gbk("形状文件"));
        Append("pat", Gbk("中文形状"));
        // 癆 (B0 41) and 癮 (B0 61) differ only in a trail byte with a letter's value.
        Append("ln", Gbk("癆"));
        // Record 9 holds full-width letters, which case folding must leave alone.
        Append("fw", Gbk("全角ＰＤＦ"));
    }
};

TEST_F(RecordSearchTest, FindsByAnyPartOfTheExtensionOrTheAnnotationInRecordOrder) {
    struct Case {
        const char* why;
        Text needle;
        std::vector<long long> expected;
    };
    // Every needle runs against the same nine records. "doc" hits record 2 through "Document" in
    // its annotation and record 3 through its extension DOC, giving {2, 3}. "txtp" finds nothing
    // because record 1's two fields are never searched as one joined string.
    const Case cases[] = {
        {"empty: every record in record order", "", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"extension", "txt", {1}},
        {"extension, ASCII case ignored", "TxT", {1}},
        {"annotation, ASCII case ignored", "PLAIN", {1}},
        {"annotation's second line", "second", {1}},
        {"annotation hit before an extension hit, in record order", "doc", {2, 3}},
        {"Chinese substring", Gbk("文档"), {2, 3}},
        {"both fields of one record give one result", Gbk("中文"), {4, 5, 7}},
        {"never across a character boundary; a later true hit counts", Gbk("形"), {6, 7}},
        {"a trail byte's letter value is not folded", Gbk("癮"), {}},
        {"the character itself", Gbk("癆"), {8}},
        {"full-width letters are not ASCII", "pdf", {2}},
        {"full-width letters keep their case", Gbk("ｐｄｆ"), {}},
        {"full-width letters themselves", Gbk("ＰＤＦ"), {9}},
        {"no match", "zzz", {}},
        {"not from one field into the next", "txtp", {}},
        {"a zero byte is in no stored text", Text("t\0", 2), {}},
    };
    // Start comes before any SetNeedle, so each SetNeedle on its own must bring Results up to
    // date.
    ASSERT_TRUE(search_.Start());
    for (const Case& c : cases) {
        search_.SetNeedle(c.needle);
        EXPECT_EQ(search_.Results(), c.expected) << c.why;
    }
}

TEST_F(RecordSearchTest, RowsShowTheExtensionAndTheAnnotationsFirstLine) {
    // The needle is set while stopped, and the following Start uses it.
    search_.SetNeedle("t");
    ASSERT_TRUE(search_.Start());
    // Row takes a position in the result list, not a record number. "t" hits record 1 through txt
    // and record 2 through "Portable", so positions 0 and 1 are those two records.
    ASSERT_GE(search_.Results().size(), 2u);
    const std::optional<FoundRecord> first = search_.Row(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->extension, "txt");
    // The first line stops before the \r\n, so "second line" is left out.
    EXPECT_EQ(first->firstLine, "Plain text");
    const std::optional<FoundRecord> second = search_.Row(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->extension, "pdf");
    // A position equal to the result count is past the end and gives no row.
    EXPECT_FALSE(search_.Row(search_.Results().size()));
}

TEST(FirstLine, EndsAtTheFirstLineBreakOfEitherKind) {
    const std::pair<Text, Text> cases[] = {
        {"one\r\ntwo", "one"},        {"one\ntwo\r\n", "one"}, {"one\rtwo", "one"},
        {"no break", "no break"},     {"\r\nafter", ""},       {"", ""},
        {Gbk("中文\n"), Gbk("中文")},
    };
    // Each of \r\n, \n and a lone \r ends the line, and an annotation that starts with a break has
    // an empty first line.
    for (const auto& [annotation, expected] : cases) {
        EXPECT_EQ(FirstLine(annotation), expected) << annotation;
    }
}

TEST_F(RecordSearchTest, StoppedItHoldsNothingAndStartsAgainFromTheRecordsAsTheyAre) {
    search_.SetNeedle("new");
    ASSERT_TRUE(search_.Start());
    EXPECT_TRUE(search_.Results().empty());
    search_.Stop();
    // While stopped, a change to the records must not run the search. Results stays empty until
    // Start reads the records again and finds record 10, added in the meantime.
    const int runsWhenStopped = runs_;
    Append("new", "added while stopped");
    EXPECT_EQ(runs_, runsWhenStopped);
    EXPECT_TRUE(search_.Results().empty());
    ASSERT_TRUE(search_.Start());
    EXPECT_EQ(search_.Results(), (std::vector<long long>{10}));
}

TEST_F(RecordSearchTest, ATextEndsAtItsFirstZeroByte) {
    // Written by another program: this one never stores a zero byte.
    sqlite3* raw = nullptr;
    // A second connection on the same file writes bytes that the store's own append never
    // produces.
    ASSERT_EQ(sqlite3_open((dir_ / "extensions.edb").c_str(), &raw), SQLITE_OK);
    // The WHERE compares against a blob because the store keeps its text as bytes, and in SQLite a
    // text value never equals a blob.
    ASSERT_EQ(sqlite3_exec(raw,
                           "UPDATE records SET extension = X'6C6E00787878' "
                           "WHERE extension = CAST('ln' AS BLOB)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    // Start comes after the outside write, so the search reads the changed row.
    ASSERT_TRUE(search_.Start());
    search_.SetNeedle("xxx");
    // Bytes after the zero byte are not seen, so "xxx" finds nothing, while record 8 is still
    // found through its annotation.
    EXPECT_TRUE(search_.Results().empty());
    search_.SetNeedle(Gbk("癆"));
    EXPECT_EQ(search_.Results(), (std::vector<long long>{8}));
}

TEST_F(RecordSearchTest, ClosedStoreGivesNoResults) {
    ASSERT_TRUE(search_.Start());
    // The store closes under a started search: Results turns empty and a new Start fails.
    db_.Close();
    EXPECT_TRUE(search_.Results().empty());
    EXPECT_FALSE(search_.Start());
    EXPECT_TRUE(search_.Results().empty());
}

// Enough records to fill several of the blocks the search holds them in: the
// numbers stay right from one block to the next, also after a reload.
TEST_F(SearchTest, NumbersStayRightAcrossBlocksAndReloads) {
    constexpr long long kCount = 6000;  // about 3 MB
    ASSERT_TRUE(db_.BeginBatch());
    for (long long i = 1; i <= kCount; ++i) {
        // "hit" ends records 1, 1001, 2001, 3001, 4001, 5001 and the last one, 6000.
        const Text annotation = Text(500, 'x') + (i % 1000 == 1 || i == kCount ? "hit" : "");
        ASSERT_TRUE(db_.AppendRecord("r" + std::to_string(i), annotation));
    }
    ASSERT_TRUE(db_.EndBatch(true));
    search_.SetNeedle("HIT");
    ASSERT_TRUE(search_.Start());
    EXPECT_EQ(search_.Results(), (std::vector<long long>{1, 1001, 2001, 3001, 4001, 5001, 6000}));
    search_.SetNeedle("x");
    // "x" matches every record, so the count shows that no block drops or repeats a record.
    ASSERT_EQ(search_.Results().size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(search_.Results().back(), kCount);

    db_.GoTo(1);
    ASSERT_TRUE(db_.MarkDeleted());
    // Purging record 1 moves every later record down by one. The hits become 1000 to 5999, and
    // extension r4001 is now record 4000, so the reload must map numbers afresh.
    ASSERT_TRUE(db_.PurgeDeleted());
    search_.SetNeedle("hit");
    EXPECT_EQ(search_.Results(), (std::vector<long long>{1000, 2000, 3000, 4000, 5000, 5999}));
    search_.SetNeedle("r4001");
    EXPECT_EQ(search_.Results(), (std::vector<long long>{4000}));
}

}  // namespace
}  // namespace kavrun::testing
