#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "store/extension_database.h"
#include "store/store_fixture.h"

namespace kavrun::testing {
namespace {

// A second copy of the program on the same file, with its own connection.
class ChangeStampTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        Append({"doc", "txt", "xls"});
        ASSERT_TRUE(other_.Open(path_));
        ASSERT_TRUE(other_.CreateIndex(kIndexName, IgnoreCase | IgnoreSpaces, kExtensionFieldName));
    }

    ExtensionDatabase other_;
};

// What an import's write relies on: any change of the records by any copy
// moves the stamp, including a delete mark alone (a marked record is no
// duplicate); what changes no record leaves it.
TEST_F(ChangeStampTest, EveryChangeOfTheRecordsMovesTheStampSeenByAnotherCopy) {
    struct Case {
        const char* what;
        std::function<bool(ExtensionDatabase&)> change;
        bool moves;
    };
    const NewRecord added[] = {{"new", "n"}};
    const Case cases[] = {
        {"append", [](ExtensionDatabase& db) { return db.AppendRecord("pdf", "p"); }, true},
        {"write extension",
         [](ExtensionDatabase& db) { return db.GoTo(1) && db.WriteField(1, "docx"); }, true},
        {"write annotation",
         [](ExtensionDatabase& db) { return db.GoTo(2) && db.WriteField(2, "longer note"); }, true},
        {"both fields",
         [](ExtensionDatabase& db) { return db.GoTo(2) && db.WriteBothFields("TXT", "t"); }, true},
        {"mark", [](ExtensionDatabase& db) { return db.GoTo(3) && db.MarkDeleted(); }, true},
        {"purge of a mark",
         [](ExtensionDatabase& db) { return db.GoTo(1) && db.MarkDeleted() && db.PurgeDeleted(); },
         true},
        {"merge", [&added](ExtensionDatabase& db) { return db.ApplyMerge({}, added); }, true},
        {"remove all", [](ExtensionDatabase& db) { return db.RemoveAll(); }, true},
        {"purge of nothing", [](ExtensionDatabase& db) { return db.PurgeDeleted(); }, false},
        {"unchanged write",
         [](ExtensionDatabase& db) { return db.GoTo(1) && db.WriteField(1, "doc"); }, false},
        {"lookup and index update",
         [](ExtensionDatabase& db) {
             return db.GoTo(1) && db.FindByIndex("XLS") && db.RebuildIndex();
         },
         false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(db_.RemoveAll());
        Append({"doc", "txt", "xls"});
        const std::optional<long long> before = db_.ChangeStamp();
        ASSERT_TRUE(before.has_value());
        ASSERT_TRUE(c.change(other_)) << c.what;
        const std::optional<long long> after = db_.ChangeStamp();
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(*after != *before, c.moves) << c.what;
    }
}

TEST_F(ChangeStampTest, SummariesCarryTheMarkAndTheStampOfTheirSnapshot) {
    ASSERT_TRUE(other_.GoTo(2));
    ASSERT_TRUE(other_.MarkDeleted());
    std::vector<std::pair<Text, bool>> seen;
    long long stamp = -1;
    ASSERT_TRUE(db_.ReadSummaries(
        [&seen](const RecordSummary& record) {
            seen.emplace_back(Text(record.extension), record.marked);
        },
        &stamp));
    EXPECT_EQ(seen,
              (std::vector<std::pair<Text, bool>>{{"doc", false}, {"txt", true}, {"xls", false}}));
    EXPECT_EQ(db_.ChangeStamp(), std::optional<long long>(stamp));
    ASSERT_TRUE(other_.AppendRecord("pdf", "p"));
    EXPECT_NE(db_.ChangeStamp(), std::optional<long long>(stamp));
}

// The merge checks the stamp holding its write lock: decisions taken on
// records that another copy changed since are not written.
TEST_F(ChangeStampTest, AMergeExpectingAnOldStampWritesNothing) {
    long long walked = 0;
    std::vector<RecordId> ids;
    ASSERT_TRUE(
        db_.ReadSummaries([&ids](const RecordSummary& r) { ids.push_back(r.id); }, &walked));
    ASSERT_TRUE(other_.AppendRecord("txt", "added by another copy"));
    const RecordId removal[] = {ids[1]};
    const NewRecord addition[] = {{"txt", "imported"}};
    db_.ExpectStampAtNextMerge(walked);
    EXPECT_FALSE(db_.ApplyMerge(removal, addition));
    EXPECT_TRUE(db_.MergeFoundChanges());
    EXPECT_EQ(Extensions(), (std::vector<Text>{"doc", "txt", "xls", "txt"}));

    ASSERT_TRUE(db_.ReadSummaries([](const RecordSummary&) {}, &walked));
    db_.ExpectStampAtNextMerge(walked);
    EXPECT_TRUE(db_.ApplyMerge(removal, {}));
    EXPECT_FALSE(db_.MergeFoundChanges());
    EXPECT_EQ(Extensions(), (std::vector<Text>{"doc", "xls", "txt"}));
    // The expectation holds for one merge only.
    ASSERT_TRUE(other_.AppendRecord("pdf", "p"));
    EXPECT_TRUE(db_.ApplyMerge({}, addition));
    EXPECT_EQ(db_.RecordCount(), 5);
}

// Inside a batch the write lock is held: another copy cannot move the stamp
// until the batch ends.
TEST_F(ChangeStampTest, ABatchHoldsTheStampStill) {
    StoreOptions quick;
    quick.busyTimeoutMs = 100;
    ExtensionDatabase impatient(quick);
    ASSERT_TRUE(impatient.Open(path_));
    ASSERT_TRUE(db_.BeginBatch());
    const std::optional<long long> inside = db_.ChangeStamp();
    EXPECT_FALSE(impatient.AppendRecord("pdf", "p"));
    EXPECT_EQ(db_.ChangeStamp(), inside);
    ASSERT_TRUE(db_.EndBatch(false));
    EXPECT_TRUE(impatient.AppendRecord("pdf", "p"));
    EXPECT_NE(db_.ChangeStamp(), inside);
}

// The record of a key, folded as the lookup folds it; a delete-marked record
// holds no key any more.
TEST_F(ChangeStampTest, NumberOfKeyFoldsCaseAndBlanksAndPassesOverMarks) {
    ASSERT_TRUE(db_.RemoveAll());
    ASSERT_TRUE(db_.AppendRecord("Z Q9", "1"));
    ASSERT_TRUE(db_.AppendRecord("txt", "2"));
    ASSERT_TRUE(db_.MarkDeleted());
    ASSERT_TRUE(db_.AppendRecord("TXT", "3"));
    ASSERT_TRUE(
        db_.AppendRecord("\xA1\xA1"
                         "doc",
                         "4"));  // a full-width blank first
    struct Case {
        Text typed;
        long long current;
        bool exceptCurrent;
        long long number;
    };
    const Case cases[] = {
        {"zq9", 4, false, 1}, {" z q 9 ", 4, false, 1},     {"t x t ", 1, false, 3},
        {"txt", 3, true, 0},  {"txt", 2, true, 3},          {"ZQ9", 1, true, 0},
        {"DOC", 1, false, 4}, {"d\xA1\xA1oc", 1, false, 4}, {"xls", 1, false, 0},
        {"zq", 1, false, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(db_.GoTo(c.current));
        EXPECT_EQ(db_.NumberOfKey(c.typed, c.exceptCurrent), c.number)
            << c.typed << " from " << c.current;
    }
    // Found through another copy's connection too, just after its append.
    ASSERT_TRUE(other_.AppendRecord("pdf", "5"));
    EXPECT_EQ(db_.NumberOfKey("PDF", false), 5);
}

}  // namespace
}  // namespace kavrun::testing
