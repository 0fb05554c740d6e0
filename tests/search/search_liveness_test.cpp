// The search stays current while the record commands and the import change
// the records: each change runs the search once more, on the records as they
// are after it.

#include <gtest/gtest.h>

#include "editing/record_commands.h"
#include "exchange/import_records.h"
#include "lookup/extension_lookup.h"
#include "search/search_fixture.h"
#include "support/editing_fixture.h"
#include "support/fakes.h"
#include "support/shown_import.h"

namespace kavrun::testing {
namespace {

class SearchLivenessTest : public EditingTest<SearchTest> {
  protected:
    void SetUp() override {
        EditingTest::SetUp();
        Append("aa", "note one");
        Append("bb", "other");
        // NOTE finds aa through "note one" because ASCII case is ignored. bb is not found until
        // its annotation changes.
        search_.SetNeedle("NOTE");
        ASSERT_TRUE(search_.Start());
    }

    struct {
        Text text;
    } input_;
};

TEST_F(SearchLivenessTest, EveryChangeRunsTheSearchOnceOnTheChangedRecords) {
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<Text> expected;
    };
    // The steps share the same records in order, so each expected list depends on the steps before
    // it. Deleting aa, for example, leaves only bb and cc.
    const Step steps[] = {
        {"add",
         [&] {
             Enter("cc", "note two");
             AddRecord(editing_);
         },
         {"aa", "cc"}},
        {"modify",
         [&] {
             Enter("bb", "now a note");
             ModifyRecord(editing_);
         },
         {"aa", "bb", "cc"}},
        {"delete: the records after it move up",
         [&] {
             // Deleting record aa shifts bb and cc up by one number, and the list must still name
             // them rightly.
             Enter("aa", "");
             DeleteRecord(editing_);
         },
         {"bb", "cc"}},
        {"import: one duplicate overwritten, one new record",
         [&] {
             // cc already exists, so the Auto policy overwrites its annotation with one lacking
             // "note", which drops cc from the results. The new dd record adds a hit.
             input_.text = "cc,,,overwritten;;;dd,,,imported note";
             ImportShown(db_, input_.text, DuplicatePolicy::Auto, messages_);
         },
         {"bb", "dd"}},
        {"clear",
         [&] {
             // The Ok queued here answers the confirmation that ClearDatabase asks through
             // messages_.
             messages_.answers.push_back(MessageAnswer::Ok);
             ClearDatabase(editing_);
         },
         {}},
    };
    for (const Step& step : steps) {
        const int runsBefore = runs_;
        step.act();
        EXPECT_EQ(FoundExtensions(), step.expected) << step.what;
        // Each step must run the search exactly once, however many records it touches.
        EXPECT_EQ(runs_, runsBefore + 1) << step.what;
    }
}

TEST_F(SearchLivenessTest, ABatchRunsTheSearchOnceWhenItEnds) {
    const int runsBefore = runs_;
    ASSERT_TRUE(db_.BeginBatch());
    Append("b1", "note in a batch");
    Append("b2", "note in a batch");
    // Appends inside a batch run no search until EndBatch runs one.
    EXPECT_EQ(runs_, runsBefore);
    ASSERT_TRUE(db_.EndBatch(true));
    EXPECT_EQ(runs_, runsBefore + 1);
    EXPECT_EQ(FoundExtensions(), (std::vector<Text>{"aa", "b1", "b2"}));

    ASSERT_TRUE(db_.BeginBatch());
    Append("b3", "note rolled back");
    ASSERT_TRUE(db_.EndBatch(false));
    // A rolled-back batch still runs the search once, and the results show that b3 was not kept.
    EXPECT_EQ(runs_, runsBefore + 2);
    EXPECT_EQ(FoundExtensions(), (std::vector<Text>{"aa", "b1", "b2"}));
}

TEST_F(SearchLivenessTest, ADeleteMarkAloneOrAPurgeOfNothingLeavesTheResultsAsTheyAre) {
    const int runsBefore = runs_;
    // A purge with nothing marked does not run the search.
    ASSERT_TRUE(db_.PurgeDeleted());
    db_.GoTo(1);
    ASSERT_TRUE(db_.MarkDeleted());
    EXPECT_EQ(runs_, runsBefore);
    ASSERT_TRUE(db_.PurgeDeleted());
    // Only the purge of the mark runs the search. It removes aa, the one record matching NOTE, so
    // the list turns empty.
    EXPECT_EQ(runs_, runsBefore + 1);
    EXPECT_TRUE(FoundExtensions().empty());
}

// A start-up opens, purges and indexes the database before the window is
// shown; with nothing marked, none of it may count the records, which would
// read the whole table's record numbers.
TEST(ObservedStartUp, APurgeOfNothingDoesNotCountTheRecords) {
    class CountingDatabase : public ObservedDatabase {
      public:
        // RecordCount is overridden to count the calls made during start-up.
        long long RecordCount() override {
            ++counts;
            return ObservedDatabase::RecordCount();
        }
        int counts = 0;
    };
    TempDir dir;
    const std::filesystem::path path = dir / "extensions.edb";
    {
        ExtensionDatabase db;
        ASSERT_TRUE(db.Create(path, StandardSchema()));
        ASSERT_TRUE(db.Open(path));
        ASSERT_TRUE(db.AppendRecord("doc", "a"));
    }
    CountingDatabase db;
    ASSERT_TRUE(db.Open(path));
    ASSERT_TRUE(db.PurgeDeleted());
    ASSERT_TRUE(db.CreateIndex(kIndexName, 3, kExtensionFieldName));
    // Open, a purge of nothing and CreateIndex together make no RecordCount call.
    EXPECT_EQ(db.counts, 0);
}

}  // namespace
}  // namespace kavrun::testing
