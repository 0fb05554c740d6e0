/*
 * Exercises ExtensionDatabase, a store of numbered records with an extension and an annotation,
 * kept in an SQLite file plus a separate index file for lookups by extension. The tests pin down
 * the cursor: RecordNumber, how GoTo clamps, and where append, find and purge leave it. They also
 * cover how values are cut on storage, how the index folds case and blanks yet matches whole keys,
 * and how delete marks last until PurgeDeleted renumbers. Writes must be all-or-nothing and seen
 * at once by a second connection. Helpers write raw files and run SQL through their own connection
 * to build states the store never makes.
 */
#include "store/extension_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "store/store_fixture.h"

namespace kavrun::testing {
namespace {

// Reads the whole file as bytes, so a failed Open can be shown to leave it exactly as it was.
std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs SQL on the database file through a connection of its own, as a tool
// or a second program would.
void RunSql(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The busy timeout lets this connection wait for another's write lock instead of failing at
    // once.
    sqlite3_busy_timeout(db, 5000);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

using ExtensionDatabaseTest = StoreTest;

TEST_F(ExtensionDatabaseTest, EmptyTableHasNoCurrentRecord) {
    EXPECT_EQ(db_.RecordCount(), 0);
    // With no records the cursor still reads 1 and is both before the first record and after the
    // last.
    EXPECT_EQ(db_.RecordNumber(), 1);
    EXPECT_TRUE(db_.IsBeforeFirst());
    EXPECT_TRUE(db_.IsAfterLast());
    EXPECT_EQ(db_.ReadField(kExtensionField), "");
    EXPECT_FALSE(db_.WriteField(kExtensionField, "doc"));
    EXPECT_FALSE(db_.MarkDeleted());
    // GoTo succeeds on an empty table but cannot move past 1.
    EXPECT_TRUE(db_.GoTo(5));
    EXPECT_EQ(db_.RecordNumber(), 1);
    // Find on an empty table fails even for the empty key.
    EXPECT_FALSE(db_.FindByIndex(""));
    EXPECT_EQ(db_.RecordCount(), 0);
}

TEST_F(ExtensionDatabaseTest, ValuesAreStoredByTheStorageRule) {
    const Text fifty(50, 'e');
    const Text fiftyOne = fifty + "x";
    // Extensions are stored cut to 50 bytes and annotations to 512.
    ASSERT_TRUE(db_.AppendRecord(fifty, "a"));
    ASSERT_TRUE(db_.AppendRecord("long", Text(600, 'n')));
    // A zero byte ends a stored value, so these are kept as "nul" and "x".
    ASSERT_TRUE(db_.AppendRecord(std::string("nul\0after", 9), std::string("x\0y", 3)));
    // 49 c's plus a two-byte character would be 51 bytes. The character cannot be split, so only
    // the 49 c's are kept.
    ASSERT_TRUE(db_.AppendRecord(Text(49, 'c') + "\xD6\xD0", "bad \xFF\x81"));
    ASSERT_TRUE(db_.AppendRecord(Text(10000, 'z'), Text(10000, '\x81')));

    db_.GoTo(1);
    EXPECT_EQ(db_.ReadField(kExtensionField), fifty);
    // A typed key is cut the same way, so 51 characters find the record holding the first 50.
    EXPECT_TRUE(db_.GoTo(1) && db_.FindByIndex(fiftyOne));
    EXPECT_EQ(db_.RecordNumber(), 1);
    db_.GoTo(2);
    EXPECT_EQ(db_.ReadField(kAnnotationField), Text(512, 'n'));
    db_.GoTo(3);
    EXPECT_EQ(db_.ReadField(kExtensionField), "nul");
    EXPECT_EQ(db_.ReadField(kAnnotationField), "x");
    db_.GoTo(4);
    EXPECT_EQ(db_.ReadField(kExtensionField), Text(49, 'c'));  // the split character left out
    // Bytes that form no valid character are stored unchanged.
    EXPECT_EQ(db_.ReadField(kAnnotationField), "bad \xFF\x81");
    db_.GoTo(5);
    EXPECT_EQ(db_.ReadField(kExtensionField), Text(50, 'z'));
    EXPECT_EQ(db_.ReadField(kAnnotationField), Text(512, '\x81'));
    // 10000 Z's are folded and cut to 50, which matches record 5.
    EXPECT_TRUE(db_.GoTo(1) && db_.FindByIndex(Text(10000, 'Z')));
    EXPECT_EQ(db_.RecordNumber(), 5);
}

TEST_F(ExtensionDatabaseTest, FindIgnoresCaseAndBlanksButMatchesWholeKeys) {
    Append({"xls", "doc"});
    struct Case {
        Text search;
        bool found;
    };
    // Case and blanks, the \xA1\xA1 pair included, are dropped from the typed key, but the key
    // must equal the whole stored key. So "docx", "do" and the six-byte key all miss.
    const Case cases[] = {
        {"doc", true},   {"DOC", true},  {"Doc", true},
        {"d oc", true},  {"doc ", true}, {"d\xA1\xA1oc", true},
        {"docx", false}, {"do", false},  {"\xA3\xE4\xA3\xEF\xA3\xE3", false},
    };
    for (const Case& c : cases) {
        db_.GoTo(1);
        EXPECT_EQ(db_.FindByIndex(c.search), c.found) << c.search;
        // On a miss the cursor stays where GoTo put it.
        EXPECT_EQ(db_.RecordNumber(), c.found ? 2 : 1) << c.search;
    }
}

TEST_F(ExtensionDatabaseTest, FindStartsAtTheCursor) {
    Append({"a", "txt", "b", "c", "TXT", "d"});
    struct Case {
        long long cursor;
        bool found;
        long long after;
    };
    // The search starts at the current record itself and goes forward without wrapping. From 3 the
    // next match is TXT at 5; from 6 nothing is found and the cursor stays at 6.
    const Case cases[] = {{1, true, 2}, {2, true, 2}, {3, true, 5}, {6, false, 6}};
    for (const Case& c : cases) {
        db_.GoTo(c.cursor);
        EXPECT_EQ(db_.FindByIndex("txt"), c.found) << c.cursor;
        EXPECT_EQ(db_.RecordNumber(), c.after) << c.cursor;
    }
}

TEST_F(ExtensionDatabaseTest, BlankExtensionsHaveTheEmptyKey) {
    Append({"doc", "   "});
    db_.GoTo(1);
    // A blank-only extension folds to the empty key, while the stored field keeps its three
    // spaces.
    EXPECT_TRUE(db_.FindByIndex(""));
    EXPECT_EQ(db_.RecordNumber(), 2);
    EXPECT_EQ(db_.ReadField(kExtensionField), "   ");
}

TEST_F(ExtensionDatabaseTest, GoToClampsToTheRecords) {
    Append({"a", "b", "c"});
    // Numbers below 1 go to record 1, and numbers beyond the count go to the last record.
    const std::pair<long long, long long> cases[] = {{0, 1}, {-4, 1}, {2, 2}, {3, 3}, {99, 3}};
    for (const auto& [target, expected] : cases) {
        EXPECT_TRUE(db_.GoTo(target));
        EXPECT_EQ(db_.RecordNumber(), expected);
        EXPECT_FALSE(db_.IsBeforeFirst());
        EXPECT_FALSE(db_.IsAfterLast());
    }
}

TEST_F(ExtensionDatabaseTest, AppendMakesTheNewRecordCurrent) {
    Append({"1", "2", "3", "4", "5", "6", "7"});
    db_.GoTo(2);
    // The append ignores the cursor at 2, adds at the end and moves there, keeping the value's
    // case and blanks.
    ASSERT_TRUE(db_.AppendRecord(" Keep Case ", "annotation"));
    EXPECT_EQ(db_.RecordCount(), 8);
    EXPECT_EQ(db_.RecordNumber(), 8);
    EXPECT_EQ(db_.ReadField(kExtensionField), " Keep Case ");
}

TEST_F(ExtensionDatabaseTest, MarkedRecordsStayUntilThePurge) {
    Append({"a", "b", "c", "d", "e"});
    db_.GoTo(2);
    ASSERT_TRUE(db_.MarkDeleted());
    // Marked records stay in the count and in the index until the purge.
    ASSERT_TRUE(db_.MarkDeleted());  // marking again changes nothing
    db_.GoTo(4);
    ASSERT_TRUE(db_.MarkDeleted());
    EXPECT_EQ(db_.RecordCount(), 5);
    db_.GoTo(1);
    EXPECT_TRUE(db_.FindByIndex("b"));
    // The fixture's Append gives each record the annotation "note of " plus its extension.
    EXPECT_EQ(db_.ReadField(kAnnotationField), "note of b");

    db_.GoTo(5);
    // The purge removes b and d, renumbers a, c and e as 1 to 3, and puts the cursor on 1.
    ASSERT_TRUE(db_.PurgeDeleted());
    EXPECT_EQ(db_.RecordNumber(), 1);
    EXPECT_EQ(Extensions(), (std::vector<Text>{"a", "c", "e"}));
    db_.GoTo(1);
    EXPECT_FALSE(db_.FindByIndex("b"));
    EXPECT_TRUE(db_.FindByIndex("e"));
    EXPECT_EQ(db_.RecordNumber(), 3);
    // The next append takes the number after the renumbered last record.
    ASSERT_TRUE(db_.AppendRecord("f", ""));
    EXPECT_EQ(db_.RecordNumber(), 4);
}

TEST_F(ExtensionDatabaseTest, PurgeWithoutMarksOnlyResetsTheCursor) {
    Append({"a", "b", "c"});
    db_.GoTo(3);
    ASSERT_TRUE(db_.PurgeDeleted());
    EXPECT_EQ(db_.RecordNumber(), 1);
    EXPECT_EQ(Extensions(), (std::vector<Text>{"a", "b", "c"}));
}

TEST_F(ExtensionDatabaseTest, WriteFieldMovesTheIndexEntryAtOnce) {
    Append({"doc"});
    // Writing the extension updates its index entry within the same call.
    ASSERT_TRUE(db_.WriteField(kExtensionField, "xls"));
    db_.GoTo(1);
    EXPECT_FALSE(db_.FindByIndex("doc"));
    EXPECT_TRUE(db_.FindByIndex("XLS"));
    ASSERT_TRUE(db_.WriteField(kAnnotationField, Text(700, 'q')));
    EXPECT_EQ(db_.ReadField(kAnnotationField), Text(512, 'q'));
    // 600 q's are cut to the same 512 bytes already stored, and the write still reports success.
    EXPECT_TRUE(db_.WriteField(kAnnotationField, Text(600, 'q')));  // same stored bytes
}

TEST_F(ExtensionDatabaseTest, RemoveAllEmptiesTableAndIndex) {
    Append({"a", "b"});
    ASSERT_TRUE(db_.RemoveAll());
    EXPECT_EQ(db_.RecordCount(), 0);
    EXPECT_EQ(db_.RecordNumber(), 1);
    EXPECT_FALSE(db_.FindByIndex("a"));
    // After RemoveAll the numbering starts again at 1.
    ASSERT_TRUE(db_.AppendRecord("c", ""));
    EXPECT_EQ(db_.RecordNumber(), 1);
}

TEST_F(ExtensionDatabaseTest, EverythingIsInTheFileWithoutClose) {
    Append({"doc", "txt"});
    db_.GoTo(1);
    ASSERT_TRUE(db_.MarkDeleted());
    // A second store on the same path sees the mark without db_ being closed. Its purge leaves txt
    // as record 1.
    ExtensionDatabase other;
    ASSERT_TRUE(other.Open(path_));
    EXPECT_EQ(other.RecordCount(), 2);
    ASSERT_TRUE(other.PurgeDeleted());
    ASSERT_TRUE(other.CreateIndex(kIndexName, 3, kExtensionFieldName));
    EXPECT_TRUE(other.FindByIndex("TXT"));
    EXPECT_EQ(other.RecordNumber(), 1);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "\xE6\xBE\x88\xE5\xB2\x9A.ENX"));  // 澈岚.ENX
}

TEST_F(ExtensionDatabaseTest, ASecondCopyOnTheSameFileWaitsForTheLock) {
    ExtensionDatabase second;
    ASSERT_TRUE(second.Open(path_));
    ASSERT_TRUE(second.CreateIndex(kIndexName, 3, kExtensionFieldName));

    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &locker), SQLITE_OK);
    // A raw connection takes the write lock and releases it after 300 ms. The append must wait for
    // it instead of failing.
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([locker] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(locker, "COMMIT", nullptr, nullptr, nullptr);
    });
    EXPECT_TRUE(db_.AppendRecord("doc", "first copy"));
    release.join();
    sqlite3_close(locker);

    EXPECT_TRUE(second.AppendRecord("txt", "second copy"));
    EXPECT_EQ(db_.RecordCount(), 2);
    db_.GoTo(1);
    // The second copy's append is seen at once through db_'s own index.
    EXPECT_TRUE(db_.FindByIndex("txt"));
    EXPECT_EQ(db_.ReadField(kAnnotationField), "second copy");
}

TEST_F(ExtensionDatabaseTest, ReadRecordsWalksInNumberOrderWithoutMovingTheCursor) {
    Append({"a", "b", "c", "d"});
    db_.GoTo(2);
    ASSERT_TRUE(db_.MarkDeleted());
    std::vector<std::pair<long long, Text>> seen;
    const auto visit = [&seen](long long number, const Text& extension, const Text& annotation) {
        seen.emplace_back(number, extension);
        EXPECT_EQ(annotation, "note of " + extension);
    };
    // The upper bound 99 is clamped to the count, marked records are still visited, and the cursor
    // stays at 2.
    ASSERT_TRUE(db_.ReadRecords(1, 99, visit));
    EXPECT_EQ(seen,
              (std::vector<std::pair<long long, Text>>{{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}));
    EXPECT_EQ(db_.RecordNumber(), 2);
    seen.clear();
    ASSERT_TRUE(db_.ReadRecords(3, 3, visit));
    EXPECT_EQ(seen, (std::vector<std::pair<long long, Text>>{{3, "c"}}));
    db_.PurgeDeleted();
    seen.clear();
    // After the purge the numbers follow the new order, so 2 is c.
    ASSERT_TRUE(db_.ReadRecords(2, 3, visit));
    EXPECT_EQ(seen, (std::vector<std::pair<long long, Text>>{{2, "c"}, {3, "d"}}));
}

TEST_F(ExtensionDatabaseTest, CreateReplacesAnExistingDatabase) {
    Append({"a", "b"});
    db_.Close();
    // Create on an existing path replaces it with an empty database.
    ASSERT_TRUE(db_.Create(path_, StandardSchema()));
    ASSERT_TRUE(db_.Open(path_));
    EXPECT_EQ(db_.RecordCount(), 0);
}

TEST_F(ExtensionDatabaseTest, CreateRefusesOtherSchemas) {
    std::vector<FieldDescriptor> wrongType = StandardSchema();
    wrongType[1].typeCode = 3;
    // A changed type code or a missing second field makes Create fail, and no file is left behind.
    EXPECT_FALSE(db_.Create(dir_ / "other.edb", wrongType));
    EXPECT_FALSE(db_.Create(dir_ / "other.edb", {StandardSchema()[0]}));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "other.edb"));
}

TEST_F(ExtensionDatabaseTest, OpenTwiceFailsAndClosedDatabaseRefusesEverything) {
    // Opening a store that is already open fails.
    EXPECT_FALSE(db_.Open(path_));
    Append({"a"});
    db_.Close();
    EXPECT_FALSE(db_.IsOpen());
    EXPECT_EQ(db_.RecordCount(), 0);
    // Once closed, counts and record numbers read 0 and every write or index call fails.
    EXPECT_EQ(db_.RecordNumber(), 0);
    EXPECT_FALSE(db_.GoTo(1));
    EXPECT_FALSE(db_.FindByIndex("a"));
    EXPECT_EQ(db_.ReadField(kExtensionField), "");
    EXPECT_FALSE(db_.AppendRecord("b", ""));
    EXPECT_FALSE(db_.PurgeDeleted());
    EXPECT_FALSE(db_.RemoveAll());
    EXPECT_FALSE(db_.RebuildIndex());
    EXPECT_FALSE(db_.CreateIndex(kIndexName, 3, kExtensionFieldName));
}

TEST_F(ExtensionDatabaseTest, OpenOfAFileThatIsNotOursFailsAndChangesNothing) {
    db_.Close();
    std::string random(4096, '\0');
    for (std::size_t i = 0; i < random.size(); ++i) {
        // Fills the buffer with varying bytes.
        random[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    const std::pair<const char*, std::string> files[] = {
        {"random.edb", random},
        {"empty.edb", ""},
        {"text.edb", "extension,annotation\r\ntxt,Text file\r\n"},
        {"sqlite-header.edb", "SQLite format 3" + std::string(1, '\0') + "garbage"},
    };
    for (const auto& [name, bytes] : files) {
        WriteFileBytes(dir_ / name, bytes);
        EXPECT_FALSE(db_.Open(dir_ / name)) << name;
        EXPECT_FALSE(db_.IsOpen()) << name;
        EXPECT_EQ(ReadFileBytes(dir_ / name), bytes) << name;
    }
    RunSql(dir_ / "foreign.edb", "CREATE TABLE t(x)");
    // A real SQLite file with another table is refused, and a missing path fails without a file
    // being created.
    EXPECT_FALSE(db_.Open(dir_ / "foreign.edb"));
    EXPECT_FALSE(db_.Open(dir_ / "missing.edb"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.edb"));
    EXPECT_TRUE(db_.Open(path_));
}

TEST_F(ExtensionDatabaseTest, OpenClosesUpGapsInTheNumbering) {
    Append({"a", "b", "c", "d"});
    db_.Close();
    // Deleting id 2 behind the store leaves a gap. Open renumbers the rest, so they read as
    // records 1 to 3.
    RunSql(path_, "DELETE FROM records WHERE id = 2");
    ASSERT_TRUE(db_.Open(path_));
    EXPECT_EQ(db_.RecordCount(), 3);
    EXPECT_EQ(Extensions(), (std::vector<Text>{"a", "c", "d"}));
}

TEST_F(ExtensionDatabaseTest, ADamagedIndexFileIsReplaced) {
    Append({"doc"});
    db_.Close();
    const std::filesystem::path index = db_.IndexPath(kIndexName);
    WriteFileBytes(index, "not an index");
    ASSERT_TRUE(db_.Open(path_));
    // An index file overwritten with junk is rebuilt on CreateIndex, and Find works again.
    ASSERT_TRUE(db_.CreateIndex(kIndexName, 3, kExtensionFieldName));
    EXPECT_TRUE(db_.FindByIndex("doc"));
    // CreateIndex naming a field that does not exist fails.
    EXPECT_FALSE(db_.CreateIndex(kIndexName, 3, "no such field"));
}

TEST_F(ExtensionDatabaseTest, WriteBothFieldsIsAllOrNothing) {
    Append({"doc"});
    // The trigger makes any annotation update fail, so WriteBothFields must also leave the
    // extension and its index entry untouched.
    RunSql(path_,
           "CREATE TRIGGER refuse BEFORE UPDATE OF annotation ON records "
           "BEGIN SELECT RAISE(ABORT, 'injected'); END");
    db_.GoTo(1);
    EXPECT_FALSE(db_.WriteBothFields("xls", "new note"));
    EXPECT_EQ(db_.ReadField(kExtensionField), "doc");
    EXPECT_EQ(db_.ReadField(kAnnotationField), "note of doc");
    EXPECT_TRUE(db_.FindByIndex("doc"));
    // The trigger never fires here, so the extension change goes through.
    EXPECT_TRUE(db_.WriteBothFields("xls", "note of doc"));  // annotation unchanged: no update
    EXPECT_EQ(db_.ReadField(kExtensionField), "xls");
}

TEST_F(ExtensionDatabaseTest, ABatchCommitsOrRollsBackAsOne) {
    Append({"a"});
    ASSERT_TRUE(db_.BeginBatch());
    Append({"b", "c"});
    // The rollback drops b and c and returns the cursor to 1.
    ASSERT_TRUE(db_.EndBatch(false));
    EXPECT_EQ(db_.RecordCount(), 1);
    EXPECT_EQ(db_.RecordNumber(), 1);
    ASSERT_TRUE(db_.BeginBatch());
    Append({"b", "c"});
    db_.GoTo(1);
    ASSERT_TRUE(db_.MarkDeleted());
    ASSERT_TRUE(db_.PurgeDeleted());
    // A committed batch can hold a mark and a purge, which remove a.
    ASSERT_TRUE(db_.EndBatch(true));
    EXPECT_EQ(Extensions(), (std::vector<Text>{"b", "c"}));
}

TEST_F(ExtensionDatabaseTest, AFailedAppendLeavesEverythingAsItWas) {
    Append({"a"});
    RunSql(path_,
           "CREATE TRIGGER refuse BEFORE INSERT ON records "
           "BEGIN SELECT RAISE(ABORT, 'injected'); END");
    db_.GoTo(1);
    // With inserts refused, the failed append leaves the count, the cursor and the index as they
    // were.
    EXPECT_FALSE(db_.AppendRecord("b", ""));
    EXPECT_EQ(db_.RecordCount(), 1);
    EXPECT_EQ(db_.RecordNumber(), 1);
    EXPECT_FALSE(db_.FindByIndex("b"));
}

}  // namespace
}  // namespace kavrun::testing
