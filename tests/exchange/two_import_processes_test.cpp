// Two copies of the real program import one file into one database at the
// same moment, as two `kavrun --import` started together would.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "store/extension_database.h"
#include "store/store_fixture.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace kavrun::testing {
namespace {

// Each key is "ext" plus a number from 0 to 19999, so the file holds 20000 distinct keys and the
// final checks expect exactly that many records.
constexpr int kDistinct = 20000;

class TwoImportProcessesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        database_ = dir_ / "two.edb";
        file_ = dir_ / "same.txt";
        std::ofstream out(file_, std::ios::binary);
        // Entries are written back to back with no line breaks: the key, ",,,", the annotation,
        // then ";;;".
        for (int i = 0; i < kDistinct; ++i) {
            out << "ext" << i << ",,,annotation of " << i << ";;;";
        }
    }

    // `kavrun --database D --import same.txt --policy auto`, its output kept
    // in files of its own.
    pid_t StartImport(int copy) {
        return StartProgram(
            KAVRUN_PROGRAM,
            {"--database", database_.string(), "--import", file_.string(), "--policy", "auto"},
            dir_.path(), dir_ / ("out" + std::to_string(copy)));
    }

    TempDir dir_;
    std::filesystem::path database_;
    std::filesystem::path file_;
};

TEST_F(TwoImportProcessesTest, EndWithOneRecordPerDistinctExtension) {
    std::filesystem::create_directories(dir_ / "runtime");
    std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);
    {
        ExtensionDatabase db;
        ASSERT_TRUE(db.Create(database_, StandardSchema()));
    }
    // In the second round every key is already stored, so the final count of 20000 shows that
    // neither round and neither copy added a second record for any key.
    for (int round = 0; round < 2; ++round) {
        const pid_t first = StartImport(0);
        const pid_t second = StartImport(1);
        EXPECT_EQ(WaitForChild(first), 0) << "round " << round;
        EXPECT_EQ(WaitForChild(second), 0) << "round " << round;
    }
    ExtensionDatabase db;
    ASSERT_TRUE(db.Open(database_));
    std::multiset<Text> keys;
    // Reads records 1 through RecordCount() and keeps each key after NormaliseKey, so keys
    // differing only in what normalisation removes count as one.
    ASSERT_TRUE(db.ReadRecords(1, db.RecordCount(), [&keys](long long, const Text& e, const Text&) {
        keys.insert(NormaliseKey(e));
    }));
    // The multiset size checks the total number of records, and the set size checks that the keys
    // are distinct; together they allow exactly one record per key.
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(kDistinct));
    EXPECT_EQ(std::set<Text>(keys.begin(), keys.end()).size(), static_cast<std::size_t>(kDistinct));
}

}  // namespace
}  // namespace kavrun::testing
