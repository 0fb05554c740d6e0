// The index file is kept between starts: lookups through it must agree with
// the records whatever happened to either file in between, and a copy never
// takes the index away from another copy that uses it.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "store/store_fixture.h"

namespace kavrun::testing {
namespace {

void CopyFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

ino_t InodeOf(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class IndexCurrencyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ExtensionDatabase db;
        ASSERT_TRUE(db.Create(path_, StandardSchema()));
    }

    // Opens as the program starts: open, purge, index.
    static void Start(ExtensionDatabase& db, const std::filesystem::path& path) {
        ASSERT_TRUE(db.Open(path));
        ASSERT_TRUE(db.PurgeDeleted());
        ASSERT_TRUE(db.CreateIndex(kIndexName, 3, kExtensionFieldName));
    }

    void AppendAll(const std::filesystem::path& path, std::initializer_list<const char*> extensions,
                   bool withIndex) {
        ExtensionDatabase db;
        ASSERT_TRUE(db.Open(path));
        if (withIndex) {
            ASSERT_TRUE(db.CreateIndex(kIndexName, 3, kExtensionFieldName));
        }
        for (const char* extension : extensions) {
            ASSERT_TRUE(db.AppendRecord(extension, Text("note of ") + extension));
        }
    }

    // Every stored extension is found, at its first record, and nothing else.
    static void ExpectLookupsAgree(ExtensionDatabase& db, std::initializer_list<const char*> stored,
                                   std::initializer_list<const char*> absent = {}) {
        for (const char* extension : stored) {
            db.GoTo(1);
            EXPECT_TRUE(db.FindByIndex(extension)) << extension;
            EXPECT_EQ(db.ReadField(kAnnotationField), Text("note of ") + extension);
        }
        for (const char* extension : absent) {
            db.GoTo(1);
            EXPECT_FALSE(db.FindByIndex(extension)) << extension;
        }
    }

    std::filesystem::path IndexFile() const { return dir_ / "\xE6\xBE\x88\xE5\xB2\x9A.ENX"; }

    TempDir dir_;
    std::filesystem::path path_ = dir_ / "extensions.edb";
};

TEST_F(IndexCurrencyTest, ACurrentIndexIsUsedAsItIs) {
    AppendAll(path_, {"doc", "txt"}, true);
    const auto before = std::filesystem::last_write_time(IndexFile());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ExtensionDatabase db;
    Start(db, path_);
    EXPECT_EQ(std::filesystem::last_write_time(IndexFile()), before);
    ExpectLookupsAgree(db, {"doc", "txt"}, {"xls"});
}

TEST_F(IndexCurrencyTest, RecordsChangedWhileTheIndexWasAwayAreFound) {
    AppendAll(path_, {"doc"}, true);
    std::filesystem::rename(IndexFile(), dir_ / "away.ENX");
    AppendAll(path_, {"txt"}, false);
    std::filesystem::rename(dir_ / "away.ENX", IndexFile());
    ExtensionDatabase db;
    Start(db, path_);
    ExpectLookupsAgree(db, {"doc", "txt"});
}

TEST_F(IndexCurrencyTest, AnOlderIndexFilePutBackIsRebuilt) {
    AppendAll(path_, {"doc", "xls"}, true);
    CopyFile(IndexFile(), dir_ / "old.ENX");
    {
        ExtensionDatabase db;
        Start(db, path_);
        ASSERT_TRUE(db.AppendRecord("txt", "note of txt"));
        db.GoTo(1);
        ASSERT_TRUE(db.FindByIndex("xls"));
        ASSERT_TRUE(db.WriteField(kExtensionField, "pdf"));
        ASSERT_TRUE(db.WriteField(kAnnotationField, "note of pdf"));
    }
    CopyFile(dir_ / "old.ENX", IndexFile());
    ExtensionDatabase db;
    Start(db, path_);
    ExpectLookupsAgree(db, {"doc", "txt", "pdf"}, {"xls"});
}

TEST_F(IndexCurrencyTest, TheIndexFileOfAnotherDatabaseIsRebuilt) {
    const std::filesystem::path otherFolder = dir_ / "other";
    std::filesystem::create_directories(otherFolder);
    const std::filesystem::path other = otherFolder / "other.edb";
    {
        ExtensionDatabase db;
        ASSERT_TRUE(db.Create(other, StandardSchema()));
    }
    AppendAll(other, {"zip", "rar"}, true);
    AppendAll(path_, {"doc"}, true);
    CopyFile(otherFolder / IndexFile().filename(), IndexFile());
    ExtensionDatabase db;
    Start(db, path_);
    ExpectLookupsAgree(db, {"doc"}, {"zip", "rar"});
}

TEST_F(IndexCurrencyTest, AnIndexOfTheFirstVersionOrOfAnotherKindIsRebuilt) {
    AppendAll(path_, {"doc"}, true);
    const char* replacements[] = {
        // The first version's index: the keys alone.
        "DROP TABLE index_meta; DROP TABLE keys; "
        "CREATE TABLE keys(key BLOB NOT NULL, id INTEGER NOT NULL, PRIMARY KEY(key, id)) "
        "WITHOUT ROWID; INSERT INTO keys VALUES(CAST('XLS' AS BLOB), 1);",
        // Something else entirely.
        "DROP TABLE index_meta; DROP TABLE keys; CREATE TABLE notes(x);",
        // The right tables with a key of another width.
        "UPDATE index_meta SET width = 10;",
    };
    for (const char* sql : replacements) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(IndexFile().c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(raw);
        ExtensionDatabase db;
        Start(db, path_);
        ExpectLookupsAgree(db, {"doc"}, {"xls"});
    }
}

TEST_F(IndexCurrencyTest, ADatabaseOfTheFirstVersionGetsItsStampAndKeepsItsRecords) {
    AppendAll(path_, {"doc", "txt"}, true);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(raw,
                     "DROP TABLE kavrun_stamp; DELETE FROM kavrun_meta WHERE key = 'identity'; "
                     "UPDATE kavrun_meta SET value = 1 WHERE key = 'version';",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(raw);
    ExtensionDatabase db;
    Start(db, path_);
    ExpectLookupsAgree(db, {"doc", "txt"});
    ASSERT_TRUE(db.AppendRecord("pdf", "note of pdf"));
    db.Close();
    Start(db, path_);
    ExpectLookupsAgree(db, {"doc", "txt", "pdf"});
}

TEST_F(IndexCurrencyTest, AnotherCopysChangesAreSeenAtTheNextLookup) {
    AppendAll(path_, {"doc"}, true);
    ExtensionDatabase running;
    Start(running, path_);
    ExpectLookupsAgree(running, {"doc"}, {"txt"});
    AppendAll(path_, {"txt"}, true);   // a copy with the index
    AppendAll(path_, {"pdf"}, false);  // a copy without it (a command-line export, say)
    ExpectLookupsAgree(running, {"doc", "txt", "pdf"});
    EXPECT_EQ(running.RecordCount(), 3);
    {
        ExtensionDatabase other;
        Start(other, path_);
        other.GoTo(1);
        ASSERT_TRUE(other.MarkDeleted());
        ASSERT_TRUE(other.PurgeDeleted());
    }
    ExpectLookupsAgree(running, {"txt", "pdf"}, {"doc"});
    EXPECT_EQ(running.RecordCount(), 2);
}

// A copy that starts while another holds the write lock and cannot bring a
// stale index up to date fails its start, and takes nothing from the copy
// that is running with that index.
TEST_F(IndexCurrencyTest, AStartingCopyNeverReplacesTheIndexOfARunningCopy) {
    AppendAll(path_, {"doc"}, true);
    ExtensionDatabase running;
    Start(running, path_);
    AppendAll(path_, {"txt"}, false);  // the index is now behind
    const ino_t inode = InodeOf(IndexFile());

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ExtensionDatabase starting(StoreOptions{200});
    ASSERT_TRUE(starting.Open(path_));
    EXPECT_FALSE(starting.CreateIndex(kIndexName, 3, kExtensionFieldName));
    EXPECT_EQ(starting.LastProblem(), StoreProblem::Busy);
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    EXPECT_EQ(InodeOf(IndexFile()), inode);
    ExpectLookupsAgree(running, {"doc", "txt"});
}

// Two copies starting at once both find the index file new: while one
// switches it to its journal mode (holding its write lock), the other waits
// for it within its busy timeout instead of calling the file locked.
TEST_F(IndexCurrencyTest, ACopyStartingWhileAnotherSwitchesTheNewIndexFileWaitsForIt) {
    AppendAll(path_, {"doc"}, false);
    std::ofstream(IndexFile()).close();  // made empty, as a starting copy makes it

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(IndexFile().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread ends([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    ExtensionDatabase starting;
    ASSERT_TRUE(starting.Open(path_));
    const bool indexed = starting.CreateIndex(kIndexName, 3, kExtensionFieldName);
    ends.join();
    sqlite3_close(other);

    ASSERT_TRUE(indexed) << static_cast<int>(starting.LastProblem());
    ExpectLookupsAgree(starting, {"doc"}, {"txt"});
}

TEST_F(IndexCurrencyTest, RebuildIndexOfACurrentIndexChangesNothing) {
    AppendAll(path_, {"doc", "txt"}, true);
    ExtensionDatabase db;
    Start(db, path_);
    const auto before = std::filesystem::last_write_time(IndexFile());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(db.RebuildIndex());
    EXPECT_EQ(std::filesystem::last_write_time(IndexFile()), before);
    ExpectLookupsAgree(db, {"doc", "txt"});
}

// Random changes, some by a second copy, with and without the index: after
// each, every lookup agrees with a plain reading of the records.
TEST_F(IndexCurrencyTest, LookupsAgreeWithTheRecordsAfterAnyChanges) {
    std::mt19937 random(20261213);
    ExtensionDatabase db;
    Start(db, path_);
    const char* extensions[] = {"doc", "DOC", "txt", "t xt", "pdf", "", "zip", "\xD6\xD0"};
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 300; ++step) {
        const Text extension = extensions[pick(8)];
        switch (pick(10)) {
            case 0:
            case 1:
                db.AppendRecord(extension, "a");
                break;
            case 2:
                db.GoTo(1 + pick(static_cast<int>(db.RecordCount()) + 1));
                db.WriteField(kExtensionField, extension);
                break;
            case 3:
                db.GoTo(1 + pick(static_cast<int>(db.RecordCount()) + 1));
                db.MarkDeleted();
                break;
            case 4:
                db.PurgeDeleted();
                break;
            case 5: {
                ExtensionDatabase other;
                ASSERT_TRUE(other.Open(path_));
                if (pick(2) == 0) {
                    ASSERT_TRUE(other.CreateIndex(kIndexName, 3, kExtensionFieldName));
                }
                other.AppendRecord(extension, "b");
                other.GoTo(1 + pick(static_cast<int>(other.RecordCount()) + 1));
                other.MarkDeleted();
                other.PurgeDeleted();
                break;
            }
            case 6:
                if (pick(10) == 0) {
                    db.RemoveAll();
                }
                break;
            case 7: {
                db.Close();
                Start(db, path_);
                break;
            }
            case 8:
                // A walk of the records first, as an import begins: it may
                // also give the record-number map, which later steps use.
                if (pick(2) == 0) {
                    db.Close();
                    Start(db, path_);
                }
                [[fallthrough]];
            case 9: {
                // A merge: some records go (one id twice, one long gone),
                // new ones come.
                std::vector<RecordId> ids;
                ASSERT_TRUE(db.ReadSummaries([&ids](const RecordSummary& record) {
                    ASSERT_EQ(record.number, static_cast<long long>(ids.size()) + 1);
                    ids.push_back(record.id);
                }));
                ASSERT_EQ(static_cast<long long>(ids.size()), db.RecordCount());
                std::vector<RecordId> removals{-5};
                for (const RecordId id : ids) {
                    if (pick(4) == 0) {
                        removals.push_back(id);
                        removals.push_back(id);
                    }
                }
                const std::vector<NewRecord> additions{{extension, "m"}, {"doc", "m"}};
                ASSERT_TRUE(db.ApplyMerge(removals, additions));
                break;
            }
        }
        {
            // Another copy counts as many records.
            ExtensionDatabase other;
            ASSERT_TRUE(other.Open(path_));
            ASSERT_EQ(other.RecordCount(), db.RecordCount()) << "step " << step;
        }
        // The model: the first record of each key, read from the records.
        std::map<Text, long long> first;
        db.ReadRecords(1, db.RecordCount(), [&first](long long number, const Text& e, const Text&) {
            first.try_emplace(NormaliseKey(e), number);
        });
        for (const char* candidate : extensions) {
            db.GoTo(1);
            const auto expected = first.find(NormaliseKey(candidate));
            ASSERT_EQ(db.FindByIndex(candidate), expected != first.end())
                << "step " << step << " " << candidate;
            if (expected != first.end()) {
                ASSERT_EQ(db.RecordNumber(), expected->second) << "step " << step;
            }
        }
    }
}

}  // namespace
}  // namespace kavrun::testing
