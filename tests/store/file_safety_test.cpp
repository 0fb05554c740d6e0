// What the store does with files that are busy, damaged, not writable, or
// left with records in their write-ahead log: it tells these apart, and it
// never deletes or replaces anything that may hold a committed record.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "store/store_fixture.h"
#include "support/child_process.h"

namespace kavrun::testing {
namespace {

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path Companion(const std::filesystem::path& file, const char* suffix) {
    std::filesystem::path path = file;
    path += suffix;
    return path;
}

// A database of `count` records "e1", "e2" ... made by a child process that
// ends without closing it, as a killed program would: its records are in the
// write-ahead log, not yet in the database file.
void MakeDatabaseLeftInItsLog(const std::filesystem::path& path, int count) {
    ASSERT_EQ(RunInChild([&path, count] {
                  ExtensionDatabase db;
                  if (!db.Create(path, StandardSchema()) || !db.Open(path)) {
                      return 1;
                  }
                  for (int i = 1; i <= count; ++i) {
                      if (!db.AppendRecord("e" + std::to_string(i), "note")) {
                          return 2;
                      }
                  }
                  std::_Exit(0);  // no close, no checkpoint
              }),
              0);
    ASSERT_GT(std::filesystem::file_size(Companion(path, "-wal")), 32u);
}

void ExpectRecords(const std::filesystem::path& path, int count) {
    ExtensionDatabase db;
    ASSERT_TRUE(db.Open(path)) << path;
    ASSERT_TRUE(db.CreateIndex(kIndexName, 3, kExtensionFieldName));
    EXPECT_EQ(db.RecordCount(), count);
    for (int i = 1; i <= count; ++i) {
        db.GoTo(1);
        EXPECT_TRUE(db.FindByIndex("E" + std::to_string(i))) << i;
    }
}

class FileSafetyTest : public ::testing::Test {
  protected:
    TempDir dir_;
    std::filesystem::path path_ = dir_ / "extensions.edb";
};

TEST_F(FileSafetyTest, ABusyDatabaseIsReportedBusyAndLeftAlone) {
    MakeDatabaseLeftInItsLog(path_, 5);
    const std::string before = FileBytes(path_);
    const std::string logBefore = FileBytes(Companion(path_, "-wal"));

    // Another program holds the file exclusively.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);

    ExtensionDatabase db(StoreOptions{200});
    EXPECT_FALSE(db.Open(path_));
    EXPECT_EQ(db.LastProblem(), StoreProblem::Busy);
    EXPECT_FALSE(db.IsOpen());
    // Compared as flags: a failure must not print the files.
    EXPECT_TRUE(FileBytes(path_) == before);
    EXPECT_TRUE(FileBytes(Companion(path_, "-wal")) == logBefore);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ExpectRecords(path_, 5);
}

TEST_F(FileSafetyTest, OnlyFilesSqliteCannotReadOrThatAreNotOursAreDamaged) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"text.edb", "extension,annotation\r\ntxt,Text file\r\n"},
        {"header-only.edb", std::string("SQLite format 3\0", 16) + std::string(200, 'x')},
        {"empty.edb", ""},
    };
    for (const Case& c : cases) {
        std::ofstream(dir_ / c.name, std::ios::binary) << c.bytes;
        ExtensionDatabase db;
        EXPECT_FALSE(db.Open(dir_ / c.name)) << c.name;
        EXPECT_EQ(db.LastProblem(), StoreProblem::Damaged) << c.name;
        EXPECT_EQ(FileBytes(dir_ / c.name), c.bytes) << c.name;
    }
    sqlite3* foreign = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "foreign.edb").c_str(), &foreign), SQLITE_OK);
    sqlite3_exec(foreign, "CREATE TABLE notes(x)", nullptr, nullptr, nullptr);
    sqlite3_close(foreign);
    ExtensionDatabase db;
    EXPECT_FALSE(db.Open(dir_ / "foreign.edb"));
    EXPECT_EQ(db.LastProblem(), StoreProblem::Damaged);
    EXPECT_FALSE(db.Open(dir_ / "missing.edb"));
    EXPECT_EQ(db.LastProblem(), StoreProblem::Missing);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.edb"));
}

// Run as a user without write rights to the folder (as root, a child process
// gives them up); nothing is created or changed there.
TEST_F(FileSafetyTest, ADatabaseThatCannotBeWrittenIsReportedSoAndUntouched) {
    {
        ExtensionDatabase db;
        ASSERT_TRUE(db.Create(path_, StandardSchema()));
        ASSERT_TRUE(db.Open(path_));
        ASSERT_TRUE(db.AppendRecord("doc", "note"));
    }
    const std::string before = FileBytes(path_);
    const int user = UnprivilegedUserId();
    if (geteuid() == 0 && user < 0) {
        GTEST_SKIP() << "no unprivileged account to run as";
    }
    ::chmod(dir_.path().c_str(), 0555);
    ::chmod(path_.c_str(), 0644);
    const int status = RunInChild([this, user] {
        if (geteuid() == 0 &&
            (setgid(static_cast<gid_t>(user)) != 0 || setuid(static_cast<uid_t>(user)) != 0)) {
            return 10;
        }
        ExtensionDatabase db;
        if (db.Open(path_)) {
            return 11;
        }
        return db.LastProblem() == StoreProblem::NotWritable ? 0 : 12;
    });
    ::chmod(dir_.path().c_str(), 0755);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(FileBytes(path_) == before);
    EXPECT_FALSE(std::filesystem::exists(Companion(path_, "-wal")));
    EXPECT_FALSE(std::filesystem::exists(Companion(path_, "-shm")));
}

TEST_F(FileSafetyTest, AFileKeptAsideKeepsTheRecordsOfItsLog) {
    MakeDatabaseLeftInItsLog(path_, 20);
    const std::filesystem::path kept = dir_ / "kept.edb";
    ASSERT_TRUE(KeepDatabaseFileAside(path_, kept));
    EXPECT_FALSE(std::filesystem::exists(path_));
    EXPECT_FALSE(std::filesystem::exists(Companion(path_, "-wal")));
    EXPECT_FALSE(std::filesystem::exists(Companion(path_, "-shm")));
    ExpectRecords(kept, 20);
}

TEST_F(FileSafetyTest, CreateOverADatabaseWithRecordsInItsLogKeepsTheOldOne) {
    MakeDatabaseLeftInItsLog(path_, 7);
    ExtensionDatabase db;
    ASSERT_TRUE(db.Create(path_, StandardSchema()));
    ASSERT_TRUE(db.Open(path_));
    EXPECT_EQ(db.RecordCount(), 0);
    db.Close();
    ExpectRecords(Companion(path_, ".replaced"), 7);
}

// Several copies that find the database missing at the same moment (the
// window's first start and a command-line import, say) all create it: each
// ends on the one file that the others write to, so no acknowledged record is
// written into a file that another creator has just replaced.
TEST_F(FileSafetyTest, CopiesCreatingAMissingDatabaseAtOnceAllKeepTheirRecords) {
    constexpr int kCopies = 6;
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        const std::filesystem::path path = dir_ / ("race" + std::to_string(round) + ".edb");
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> copies;
        for (int copy = 0; copy < kCopies; ++copy) {
            copies.push_back(StartChild([&path, &go, copy] {
                ::close(go[1]);
                char start = 0;
                if (::read(go[0], &start, 1) != 0) {
                    return 9;
                }
                ExtensionDatabase db;
                if (!db.Open(path) &&
                    (db.LastProblem() != StoreProblem::Missing ||
                     !db.CreateIfMissing(path, StandardSchema()) || !db.Open(path))) {
                    return 1;
                }
                return db.AppendRecord("e" + std::to_string(copy + 1), "note") ? 0 : 2;
            }));
        }
        ::close(go[0]);
        ::close(go[1]);  // every copy starts now
        for (const pid_t copy : copies) {
            EXPECT_EQ(WaitForChild(copy), 0) << "round " << round;
        }
        ExpectRecords(path, kCopies);
    }
}

TEST_F(FileSafetyTest, CreateIfMissingKeepsADatabaseThatIsThere) {
    MakeDatabaseLeftInItsLog(path_, 4);
    ExtensionDatabase db;
    ASSERT_TRUE(db.CreateIfMissing(path_, StandardSchema()));
    db.Close();
    ExpectRecords(path_, 4);
}

TEST_F(FileSafetyTest, TheDatabaseOfAKilledCopyOpensWithEveryRecord) {
    MakeDatabaseLeftInItsLog(path_, 30);
    ExpectRecords(path_, 30);
}

}  // namespace
}  // namespace kavrun::testing
