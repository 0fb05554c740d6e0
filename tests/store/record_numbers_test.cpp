// Record numbers, the cursor and the delete mark over many blocks of ids:
// every number the store gives agrees with a plain list of the records kept
// beside it, through appends, purges, merges, other copies' changes and
// restarts; and a lookup reads a few pages whatever the size of the table.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <random>
#include <string>

#include "store/store_fixture.h"

namespace kavrun::testing {
namespace {

void Start(ExtensionDatabase& db, const std::filesystem::path& path) {
    ASSERT_TRUE(db.Open(path));
    ASSERT_TRUE(db.PurgeDeleted());
    ASSERT_TRUE(db.CreateIndex(kIndexName, IgnoreCase | IgnoreSpaces, kExtensionFieldName));
}

// Bytes this process has read from files so far.
long long BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") {
            return value;
        }
    }
    return -1;
}

class RecordNumbersTest : public StoreTest {
  protected:
    // The records in number order, as the store should hold them.
    std::vector<Text> model_;
    std::mt19937 random_{20261213};
    long long serial_ = 0;

    int Pick(std::size_t n) { return static_cast<int>(random_() % std::max<std::size_t>(n, 1)); }

    // Mostly unique extensions, some shared, so a search from the cursor
    // has a later match to find.
    Text NewExtension() { return Pick(8) == 0 ? Text("dup") : "e" + std::to_string(++serial_); }

    void AppendMany(ExtensionDatabase& db, int count) {
        ASSERT_TRUE(db.BeginBatch());
        for (int i = 0; i < count; ++i) {
            const Text extension = NewExtension();
            ASSERT_TRUE(db.AppendRecord(extension, "n"));
            model_.push_back(extension);
        }
        ASSERT_TRUE(db.EndBatch(true));
    }

    // Removes the records at these numbers (1-based, any order) by marks and
    // a purge through `db`.
    void Purge(ExtensionDatabase& db, std::vector<long long> numbers) {
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        for (const long long number : numbers) {
            ASSERT_TRUE(db.GoTo(number));
            ASSERT_EQ(db.RecordNumber(), number);
            ASSERT_TRUE(db.MarkDeleted());
        }
        ASSERT_TRUE(db.PurgeDeleted());
        EXPECT_EQ(db.RecordNumber(), 1);
        for (auto at = numbers.rbegin(); at != numbers.rend(); ++at) {
            model_.erase(model_.begin() + (*at - 1));
        }
    }

    // Every kind of question about numbers, checked against the model.
    void Check(ExtensionDatabase& db, const char* after) {
        SCOPED_TRACE(after);
        const auto count = static_cast<long long>(model_.size());
        ASSERT_EQ(db.RecordCount(), count);
        if (count == 0) {
            EXPECT_TRUE(db.IsBeforeFirst());
            EXPECT_TRUE(db.IsAfterLast());
            return;
        }
        for (int i = 0; i < 12; ++i) {
            const long long number = 1 + Pick(static_cast<std::size_t>(count));
            ASSERT_TRUE(db.GoTo(number));
            EXPECT_EQ(db.RecordNumber(), number);
            EXPECT_EQ(db.ReadField(kExtensionField), model_[number - 1]) << number;
            EXPECT_FALSE(db.IsBeforeFirst());
            EXPECT_FALSE(db.IsAfterLast());
            // A search from here finds the first equal key at or after it.
            const long long target = 1 + Pick(static_cast<std::size_t>(count));
            const Text& wanted = model_[target - 1];
            long long expected = 0;
            for (long long n = number; n <= count && expected == 0; ++n) {
                if (model_[n - 1] == wanted) {
                    expected = n;
                }
            }
            EXPECT_EQ(db.FindByIndex(wanted), expected != 0) << wanted << " from " << number;
            EXPECT_EQ(db.RecordNumber(), expected != 0 ? expected : number);
            EXPECT_EQ(db.ReadField(kExtensionField), model_[db.RecordNumber() - 1]);
        }
        ASSERT_TRUE(db.GoTo(count + 10));
        EXPECT_EQ(db.RecordNumber(), count);
        EXPECT_EQ(db.ReadField(kExtensionField), model_.back());
        ASSERT_TRUE(db.GoTo(-3));
        EXPECT_EQ(db.RecordNumber(), 1);
        EXPECT_EQ(db.ReadField(kExtensionField), model_.front());
        std::vector<Text> walked;
        ASSERT_TRUE(
            db.ReadRecords(1, count, [&walked](long long, const Text& extension, const Text&) {
                walked.push_back(extension);
            }));
        EXPECT_EQ(walked, model_);
    }
};

TEST_F(RecordNumbersTest, NumbersAgreeWithTheRecordsThroughEveryKindOfChange) {
    AppendMany(db_, 1500);  // ids over several blocks
    Check(db_, "appends");
    for (int round = 0; round < 14; ++round) {
        SCOPED_TRACE(round);
        switch (round % 7) {
            case 0: {  // scattered deletes
                std::vector<long long> numbers;
                for (int i = 0; i < 40; ++i) {
                    numbers.push_back(1 + Pick(model_.size()));
                }
                Purge(db_, numbers);
                break;
            }
            case 1: {  // a whole run of ids, more than a block
                const long long from = 1 + Pick(model_.size() / 2);
                std::vector<long long> numbers;
                for (long long n = from;
                     n < from + 300 && n <= static_cast<long long>(model_.size()); ++n) {
                    numbers.push_back(n);
                }
                Purge(db_, numbers);
                break;
            }
            case 2: {  // another copy, with its index, adds and deletes
                ExtensionDatabase other;
                Start(other, path_);
                AppendMany(other, 300);
                Purge(other, {1, 2, static_cast<long long>(model_.size())});
                break;
            }
            case 3: {  // another copy without the index: the index is rebuilt
                ExtensionDatabase other;
                ASSERT_TRUE(other.Open(path_));
                AppendMany(other, 20);
                Purge(other, {5});
                break;
            }
            case 4: {  // a merge: some records go, new ones come
                std::vector<RecordId> ids;
                ASSERT_TRUE(db_.ReadSummaries(
                    [&ids](const RecordSummary& record) { ids.push_back(record.id); }));
                std::vector<RecordId> removals;
                for (std::size_t i = ids.size(); i-- > 0;) {
                    if (Pick(5) == 0) {
                        removals.push_back(ids[i]);
                        model_.erase(model_.begin() + static_cast<std::ptrdiff_t>(i));
                    }
                }
                std::vector<Text> added;
                for (int i = 0; i < 400; ++i) {
                    added.push_back(NewExtension());
                }
                std::vector<NewRecord> records;
                for (const Text& extension : added) {
                    records.push_back({extension, "m"});
                    model_.push_back(extension);
                }
                ASSERT_TRUE(db_.ApplyMerge(removals, records));
                ASSERT_TRUE(db_.RebuildIndex());
                break;
            }
            case 5:  // a restart
                db_.Close();
                Start(db_, path_);
                break;
            case 6: {  // a write that moves a key, and an append
                ASSERT_TRUE(db_.GoTo(1 + Pick(model_.size())));
                const Text extension = NewExtension();
                ASSERT_TRUE(db_.WriteField(kExtensionField, extension));
                model_[db_.RecordNumber() - 1] = extension;
                AppendMany(db_, 1);
                EXPECT_EQ(db_.RecordNumber(), static_cast<long long>(model_.size()));
                break;
            }
        }
        Check(db_, "the round's change");
    }
    ASSERT_TRUE(db_.RemoveAll());
    model_.clear();
    Check(db_, "clearing");
    AppendMany(db_, 300);
    Check(db_, "appends after clearing");
}

// A record removed by another copy while it is current: the cursor moves to
// the record that took its place, as a purge would have numbered it.
TEST_F(RecordNumbersTest, TheCurrentRecordRemovedByAnotherCopyGivesWayToTheNext) {
    AppendMany(db_, 600);
    ASSERT_TRUE(db_.GoTo(1));
    ASSERT_TRUE(db_.FindByIndex(model_[299]));
    {
        ExtensionDatabase other;
        Start(other, path_);
        Purge(other, {300});
    }
    EXPECT_FALSE(db_.IsAfterLast());
    EXPECT_EQ(db_.ReadField(kExtensionField), model_[299]);
    EXPECT_EQ(db_.RecordNumber(), 300);
    Check(db_, "the other copy's delete");

    // Records before the current one removed by another copy: the cursor
    // stays on its record, whose number drops.
    ASSERT_TRUE(db_.GoTo(400));
    ASSERT_EQ(db_.ReadField(kExtensionField), model_[399]);
    const Text current = model_[399];
    {
        ExtensionDatabase other;
        Start(other, path_);
        Purge(other, {1, 2});
    }
    EXPECT_EQ(db_.ReadField(kExtensionField), current);
    EXPECT_EQ(db_.RecordNumber(), 398);
    Check(db_, "the other copy's deletes before the cursor");
}

// An append that fails half-way inside a batch (its record written, its key
// refused) is rolled back alone; the batch goes on and commits. The counts
// behind the numbers must not keep the record that never was.
TEST_F(RecordNumbersTest, AChangeThatFailedHalfWayLeavesNoCountBehind) {
    AppendMany(db_, 300);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db_.IndexPath(kIndexName).c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER refuse BEFORE INSERT ON keys "
                           "WHEN new.key = CAST('BAD' AS BLOB) "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    ASSERT_TRUE(db_.BeginBatch());
    ASSERT_TRUE(db_.AppendRecord("before", "n"));
    model_.push_back("before");
    EXPECT_FALSE(db_.AppendRecord("bad", "n"));
    ASSERT_TRUE(db_.AppendRecord("after", "n"));
    model_.push_back("after");
    ASSERT_TRUE(db_.EndBatch(true));
    Check(db_, "the batch with a failed append");
    db_.Close();
    Start(db_, path_);
    Check(db_, "a restart");
}

// A lookup, the first after the store opens, reads a few pages: the table
// holds megabytes, and the find, the read and the number of the record found
// read nowhere near them.
TEST_F(RecordNumbersTest, ALookupReadsAFewPagesWhateverTheSizeOfTheTable) {
    constexpr int kRecords = 30000;
    std::vector<NewRecord> records;
    std::vector<Text> extensions;
    for (int i = 1; i <= kRecords; ++i) {
        extensions.push_back("e" + std::to_string(i));
    }
    const Text annotation(200, 'a');
    for (const Text& extension : extensions) {
        records.push_back({extension, annotation});
    }
    ASSERT_TRUE(db_.ApplyMerge({}, records));
    db_.Close();
    const auto tableBytes = static_cast<long long>(std::filesystem::file_size(path_));
    ASSERT_GT(tableBytes, 6'000'000);

    ExtensionDatabase db;
    const long long before = BytesRead();
    ASSERT_GE(before, 0);
    Start(db, path_);
    ASSERT_TRUE(db.GoTo(1));
    ASSERT_TRUE(db.FindByIndex("E20000"));
    EXPECT_EQ(db.ReadField(kAnnotationField), annotation);
    const long long previous = db.RecordNumber();
    EXPECT_EQ(previous, 20000);
    ASSERT_TRUE(db.GoTo(1));
    EXPECT_FALSE(db.FindByIndex("nothing"));
    ASSERT_TRUE(db.GoTo(previous));
    EXPECT_EQ(db.ReadField(kExtensionField), "e20000");
    ASSERT_TRUE(db.MarkDeleted());
    ASSERT_TRUE(db.PurgeDeleted());
    const long long read = BytesRead() - before;
    EXPECT_LT(read, tableBytes / 10) << read << " bytes read of " << tableBytes;
}

}  // namespace
}  // namespace kavrun::testing
