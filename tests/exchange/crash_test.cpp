// The program killed in the middle of writing: a child process imports or
// edits and is killed with SIGKILL at a chosen moment; then the files are
// checked the way a restart would find them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "exchange/import_records.h"
#include "store/store_fixture.h"
#include "support/child_process.h"
#include "support/fakes.h"
#include "support/shown_import.h"

namespace kavrun::testing {
namespace {

constexpr int kStoredRecords = 1000;
// With the 1000 replacements among them, a finished import leaves exactly this many records, as
// the first test asserts.
constexpr int kImportedEntries = 100000;

// Stored records "s1" ... with 10-byte annotations; the import brings new
// extensions and, for every tenth entry, a longer annotation for a stored one.
Text ImportText() {
    Text text;
    for (int j = 1; j <= kImportedEntries; ++j) {
        // The separator goes only between entries: a leading ";;;" would parse as an extra empty
        // entry, and a doubled one at the end would too.
        if (j > 1) {
            text.append(";;;");
        }
        // Tenths up to 10000 name a stored record in the other case: j = 10 gives "S1,,,a longer
        // annotation", j = 10000 gives S1000, and j = 10010 falls back to "n10010,,,new". The
        // 19-byte annotation is longer than the stored 10 bytes, so Auto replaces each of the
        // 1000.
        if (j % 10 == 0 && j / 10 <= kStoredRecords) {
            text.append("S").append(std::to_string(j / 10)).append(",,,a longer annotation");
        } else {
            text.append("n").append(std::to_string(j)).append(",,,new");
        }
    }
    return text;
}

// Fails the test unless SQLite's own integrity check of the file returns the single row "ok"; the
// ASSERTs return only from this helper, so the caller's remaining checks still run.
void ExpectIntegrity(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") << file;
    sqlite3_finalize(check);
    sqlite3_close(db);
}

// Opens as the program starts and reads every record.
std::map<Text, Text> RecordsAfterRestart(const std::filesystem::path& path, ExtensionDatabase& db) {
    std::map<Text, Text> records;
    EXPECT_TRUE(db.Open(path));
    EXPECT_TRUE(db.PurgeDeleted());
    EXPECT_TRUE(db.CreateIndex(kIndexName, 3, kExtensionFieldName));
    db.ReadRecords(1, db.RecordCount(), [&records](long long, const Text& e, const Text& a) {
        EXPECT_TRUE(records.emplace(e, a).second) << "twice: " << e;
    });
    return records;
}

// Every record is found through the index, at itself.
void ExpectIndexFindsEveryRecord(ExtensionDatabase& db, const std::map<Text, Text>& records) {
    for (const auto& [extension, annotation] : records) {
        // Back to record 1 before every lookup, so that each search does not depend on where the
        // previous find left the cursor.
        db.GoTo(1);
        ASSERT_TRUE(db.FindByIndex(extension)) << extension;
        ASSERT_EQ(db.ReadField(kAnnotationField), annotation) << extension;
    }
}

class CrashTest : public ::testing::Test {
  protected:
    // Each round starts from a new file: the old one is removed before Create, then "s1" to
    // "s1000" with the 10-byte "ten bytes!" are appended in one batch that EndBatch(true) commits.
    void MakeStoredRecords() {
        std::filesystem::remove(path_);
        ExtensionDatabase db;
        ASSERT_TRUE(db.Create(path_, StandardSchema()));
        ASSERT_TRUE(db.Open(path_));
        ASSERT_TRUE(db.CreateIndex(kIndexName, 3, kExtensionFieldName));
        ASSERT_TRUE(db.BeginBatch());
        for (int i = 1; i <= kStoredRecords; ++i) {
            ASSERT_TRUE(db.AppendRecord("s" + std::to_string(i), "ten bytes!"));
        }
        ASSERT_TRUE(db.EndBatch(true));
    }

    // Runs the import in a child; kills it after `delay` unless null.
    int RunImport(std::optional<std::chrono::microseconds> delay) {
        // The child exits 1 if the store will not open or index. It exits 0 when the Auto import
        // showed exactly one box, its closing message, and 2 otherwise.
        const pid_t child = StartChild([this] {
            ExtensionDatabase db;
            if (!db.Open(path_) || !db.CreateIndex(kIndexName, 3, kExtensionFieldName)) {
                return 1;
            }
            ScriptedMessageBoxes messages;
            ImportShown(db, ImportText(), DuplicatePolicy::Auto, messages);
            return messages.shown.size() == 1 ? 0 : 2;
        });
        // An unreaped child keeps its pid, so the kill cannot reach another process even when the
        // import finished before the delay.
        if (delay) {
            std::this_thread::sleep_for(*delay);
            kill(child, SIGKILL);
        }
        return WaitForChild(child);
    }

    TempDir dir_;
    std::filesystem::path path_ = dir_ / "extensions.edb";
};

TEST_F(CrashTest, AKilledImportLeavesAllOrNothing) {
    MakeStoredRecords();
    // The full run is timed from before the child starts, and it sets the scale for the kills
    // below.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunImport(std::nullopt), 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);
    std::map<Text, Text> complete;
    {
        ExtensionDatabase db;
        complete = RecordsAfterRestart(path_, db);
    }
    // Every stored record was replaced by its longer imported annotation.
    ASSERT_EQ(complete.size(), static_cast<std::size_t>(kImportedEntries));
    ASSERT_EQ(complete.count("s10"), 0u);
    ASSERT_EQ(complete.at("S10"), "a longer annotation");

    int sawNothing = 0;
    int sawAll = 0;
    for (int tenth = 1; tenth <= 9; ++tenth) {
        MakeStoredRecords();
        // Kills at tenths of the full time: with whole = 2,000,000 µs, tenth 3 kills after 600,000
        // µs. The child's exit value is not used here.
        RunImport(whole * tenth / 10);
        {
            ExtensionDatabase db;
            const std::map<Text, Text> records = RecordsAfterRestart(path_, db);
            // Exactly the 1000 stored records means nothing of the import landed; any other result
            // must equal the complete one in full.
            if (records.size() == static_cast<std::size_t>(kStoredRecords)) {
                ++sawNothing;
                EXPECT_EQ(records.at("s10"), "ten bytes!");
            } else {
                ++sawAll;
                EXPECT_EQ(records, complete) << "killed at " << tenth << "/10";
            }
            // Whichever the outcome, the index built at restart finds every surviving record.
            ExpectIndexFindsEveryRecord(db, records);
        }
        ExpectIntegrity(path_);
        // The second file in the directory must pass the SQLite integrity check too.
        ExpectIntegrity(dir_ / "\xE6\xBE\x88\xE5\xB2\x9A.ENX");
    }
    // Killed early the import left nothing, killed late everything; a third
    // outcome never shows (checked above).
    EXPECT_GT(sawNothing, 0);
    EXPECT_EQ(sawNothing + sawAll, 9);
}

// Adds and modifies, each acknowledged to the test once the store said it was
// done; whatever moment the kill comes, every acknowledged change is there.
TEST_F(CrashTest, AcknowledgedEditsSurviveAKill) {
    // Fixed seed, so the four kill delays are the same on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        MakeStoredRecords();
        int acknowledgements[2];
        // The child writes one line per change the store reported done; the parent reads them only
        // after the kill.
        ASSERT_EQ(pipe(acknowledgements), 0);
        const pid_t child = StartChild([this, &acknowledgements] {
            ExtensionDatabase db;
            if (!db.Open(path_) || !db.CreateIndex(kIndexName, 3, kExtensionFieldName)) {
                return 1;
            }
            for (int i = 1;; ++i) {
                const Text extension = "a" + std::to_string(i);
                if (db.AppendRecord(extension, "added")) {
                    const Text line = "A " + extension + "\n";
                    [[maybe_unused]] auto written =
                        write(acknowledgements[1], line.data(), line.size());
                }
                // Positions 1 to 1000 hold the stored records, since adds go after them, and 7919
                // scatters the modifications: i = 1 gives 1 + 919 = 920, i = 2 gives 1 + 838 =
                // 839.
                db.GoTo(1 + (i * 7919) % kStoredRecords);
                const Text annotation = "modified " + std::to_string(i);
                const Text stored = db.ReadField(kExtensionField);
                // A line is written only after a true return, so every line names a change the
                // store had already finished.
                if (db.WriteBothFields(stored, annotation)) {
                    const Text line = "M " + stored + " " + annotation + "\n";
                    [[maybe_unused]] auto written =
                        write(acknowledgements[1], line.data(), line.size());
                }
            }
        });
        // The parent keeps only the read end; with its own write end open, read would never see
        // end of file after the child dies.
        close(acknowledgements[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(200 + random() % 400));
        kill(child, SIGKILL);
        WaitForChild(child);

        // What the child reported as done.
        std::map<Text, Text> expected;
        Text received;
        char buffer[4096];
        ssize_t size = 0;
        while ((size = read(acknowledgements[0], buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(size));
        }
        close(acknowledgements[0]);
        std::size_t lineStart = 0;
        int lines = 0;
        // Only lines ending in a newline are parsed, so a line cut off by the kill is ignored.
        // Later lines overwrite earlier ones, which leaves the last acknowledged annotation of
        // each key.
        for (std::size_t end; (end = received.find('\n', lineStart)) != Text::npos;
             lineStart = end + 1) {
            const Text line = received.substr(lineStart, end - lineStart);
            // For "M s920 modified 1" the first space from position 2 is at 6: key "s920",
            // annotation "modified 1". Stored keys hold no space.
            const std::size_t space = line.find(' ', 2);
            if (line[0] == 'A') {
                expected[line.substr(2)] = "added";
            } else {
                expected[line.substr(2, space - 2)] = line.substr(space + 1);
            }
            ++lines;
        }
        ASSERT_GT(lines, 2) << "the child did too little to test";

        ExtensionDatabase db;
        const std::map<Text, Text> records = RecordsAfterRestart(path_, db);
        for (const auto& [extension, annotation] : expected) {
            const auto found = records.find(extension);
            ASSERT_NE(found, records.end()) << extension;
            // A later change may have landed without its acknowledgement.
            if (found->second != annotation) {
                // A differing value must be a later modification of the same record: an
                // acknowledged "modified 3" may be found as "modified 8", never as an older one.
                // Offset 9 skips "modified ".
                EXPECT_EQ(found->second.rfind("modified ", 0), 0u) << extension;
                EXPECT_GT(std::stoi(found->second.substr(9)), std::stoi(annotation.substr(9)))
                    << extension;
            }
        }
        ExpectIndexFindsEveryRecord(db, records);
        // Closed before the SQLite check, so no handle of the store is open while the file is
        // checked.
        db.Close();
        ExpectIntegrity(path_);
    }
}

}  // namespace
}  // namespace kavrun::testing
