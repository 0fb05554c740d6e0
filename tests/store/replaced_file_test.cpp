// Another file put at the database's path while the program runs (a sync
// tool, a backup restored with `mv`, the file deleted): lookups follow the
// file now at the path, and no change ever goes to a file that is gone from
// it, where it would be lost when the program ends.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "store/store_fixture.h"

namespace kavrun::testing {
namespace {

using namespace std::chrono_literals;

StoreOptions LookingEveryTime() {
    StoreOptions options;
    options.fileCheckInterval = 0ms;
    return options;
}

// A database at `path` with its index, holding these records.
void MakeDatabase(const std::filesystem::path& path,
                  std::initializer_list<const char*> extensions) {
    std::filesystem::create_directories(path.parent_path());
    ExtensionDatabase db;
    ASSERT_TRUE(db.Create(path, StandardSchema()));
    ASSERT_TRUE(db.Open(path));
    ASSERT_TRUE(db.CreateIndex(kIndexName, IgnoreCase | IgnoreSpaces, kExtensionFieldName));
    for (const char* extension : extensions) {
        ASSERT_TRUE(db.AppendRecord(extension, Text("note of ") + extension));
    }
}

// The extensions in the file at `path`, read by a connection of its own.
std::vector<Text> ExtensionsAt(const std::filesystem::path& path) {
    ExtensionDatabase db;
    std::vector<Text> all;
    if (db.Open(path)) {
        for (const auto& [extension, annotation] : AllRecords(db)) {
            all.push_back(extension);
        }
    }
    return all;
}

bool Finds(ExtensionDatabase& db, const char* extension) {
    db.GoTo(1);
    return db.FindByIndex(extension) &&
           db.ReadField(kAnnotationField) == Text("note of ") + extension;
}

class ReplacedFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_ / "extensions.edb";
        MakeDatabase(path_, {"OLD", "KEPT"});
        Open(db_);
    }

    void Open(ExtensionDatabase& db) {
        ASSERT_TRUE(db.Open(path_));
        ASSERT_TRUE(db.CreateIndex(kIndexName, IgnoreCase | IgnoreSpaces, kExtensionFieldName));
    }

    // Builds a database elsewhere and renames it over the path.
    void ReplaceWith(std::initializer_list<const char*> extensions,
                     const std::filesystem::path& folder = "incoming") {
        const std::filesystem::path built = dir_ / folder / "built.edb";
        MakeDatabase(built, extensions);
        std::filesystem::rename(built, path_);
    }

    TempDir dir_;
    std::filesystem::path path_;
    ExtensionDatabase db_{LookingEveryTime()};
};

TEST_F(ReplacedFileTest, LookupsAndChangesFollowTheFileRenamedOverThePath) {
    // From another folder (a restore) or the same one (a sync tool's
    // temporary file).
    for (const std::filesystem::path folder : {"incoming", "."}) {
        SCOPED_TRACE(folder);
        // Changes made before are in the open file's log, which is named
        // after the path: the file put there must not take them for its own.
        ASSERT_TRUE(db_.AppendRecord("BEFORE", "note of BEFORE"));
        db_.GoTo(1);
        ASSERT_TRUE(db_.WriteField(kAnnotationField, "written before"));
        ReplaceWith({"NEW", "KEPT"}, folder);
        EXPECT_TRUE(Finds(db_, "NEW"));
        EXPECT_TRUE(Finds(db_, "KEPT"));
        db_.GoTo(1);
        EXPECT_FALSE(db_.FindByIndex("OLD"));
        db_.GoTo(1);
        EXPECT_FALSE(db_.FindByIndex("BEFORE"));
        EXPECT_EQ(db_.RecordCount(), 2);
        EXPECT_EQ(AllRecords(db_), (Records{{"NEW", "note of NEW"}, {"KEPT", "note of KEPT"}}));

        ASSERT_TRUE(db_.AppendRecord("ADDED", "note of ADDED"));
        EXPECT_TRUE(Finds(db_, "ADDED"));
        db_.GoTo(2);
        ASSERT_TRUE(db_.WriteField(kAnnotationField, "changed"));
        EXPECT_EQ(ExtensionsAt(path_), (std::vector<Text>{"NEW", "KEPT", "ADDED"}));

        db_.Close();
        ExtensionDatabase again;
        ASSERT_TRUE(again.Open(path_));
        ASSERT_TRUE(again.GoTo(2));
        EXPECT_EQ(again.ReadField(kAnnotationField), "changed");
        again.Close();
        Open(db_);
    }
}

TEST_F(ReplacedFileTest, AChangeLooksAtThePathAtOnceWhateverTheInterval) {
    StoreOptions seldom;
    seldom.fileCheckInterval = std::chrono::hours(1);
    ExtensionDatabase db(seldom);
    db_.Close();
    Open(db);
    ReplaceWith({"NEW"});
    ASSERT_TRUE(db.AppendRecord("ADDED", "note of ADDED"));
    db.GoTo(1);
    ASSERT_TRUE(db.MarkDeleted());
    db.Close();
    EXPECT_EQ(ExtensionsAt(path_), (std::vector<Text>{"NEW", "ADDED"}));
    ExtensionDatabase again;
    ASSERT_TRUE(again.Open(path_));
    EXPECT_TRUE(again.HasMarkedRecords());
}

TEST_F(ReplacedFileTest, ListenersSeeTheReplacementAsAnotherCopysChange) {
    // Both files have had the same changes: their own versions and stamps
    // are alike.
    const long long version = db_.OtherConnectionsVersion();
    const std::optional<long long> stamp = db_.ChangeStamp();
    ASSERT_TRUE(stamp);
    ReplaceWith({"NEW", "ONE"});
    EXPECT_NE(db_.OtherConnectionsVersion(), version);
    EXPECT_NE(db_.ChangeStamp(), stamp);
    EXPECT_TRUE(db_.TakeRecordChanges().all);
}

TEST_F(ReplacedFileTest, AMergeDecidedOnTheOldFileIsNotWrittenToTheNewOne) {
    long long stamp = 0;
    std::vector<RecordId> ids;
    ASSERT_TRUE(db_.ReadSummaries([&ids](const RecordSummary& record) { ids.push_back(record.id); },
                                  &stamp));
    ReplaceWith({"NEW", "ONE"});
    db_.ExpectStampAtNextMerge(stamp);
    const std::vector<NewRecord> additions{{"MERGED", "note of MERGED"}};
    EXPECT_FALSE(db_.ApplyMerge(ids, additions));
    EXPECT_TRUE(db_.MergeFoundChanges());
    EXPECT_EQ(ExtensionsAt(path_), (std::vector<Text>{"NEW", "ONE"}));
}

TEST_F(ReplacedFileTest, ABatchIsNotCommittedToAFileGoneFromThePath) {
    ASSERT_TRUE(db_.BeginBatch());
    ASSERT_TRUE(db_.AppendRecord("BATCHED", "note of BATCHED"));
    ReplaceWith({"NEW"});
    EXPECT_FALSE(db_.EndBatch(true));
    EXPECT_EQ(ExtensionsAt(path_), (std::vector<Text>{"NEW"}));
    // The next change goes to the file now at the path.
    ASSERT_TRUE(db_.AppendRecord("ADDED", "note of ADDED"));
    EXPECT_EQ(ExtensionsAt(path_), (std::vector<Text>{"NEW", "ADDED"}));
}

// A deleted file is not re-created behind the user's back: the change fails
// (the window shows its usual message) and nothing is written to the file
// that is gone. Reads go on with the records still open. A file put at the
// path later is taken up.
TEST_F(ReplacedFileTest, WithNoFileAtThePathChangesFailAndReadsGoOn) {
    ASSERT_TRUE(db_.AppendRecord("BEFORE", "note of BEFORE"));
    std::filesystem::remove(path_);
    EXPECT_FALSE(db_.AppendRecord("LOST", "note of LOST"));
    db_.GoTo(1);
    EXPECT_FALSE(db_.WriteField(kAnnotationField, "lost"));
    EXPECT_FALSE(db_.PurgeDeleted());
    EXPECT_FALSE(db_.BeginBatch());
    EXPECT_FALSE(std::filesystem::exists(path_));
    EXPECT_TRUE(Finds(db_, "OLD"));

    ReplaceWith({"NEW"});
    EXPECT_TRUE(Finds(db_, "NEW"));
    ASSERT_TRUE(db_.AppendRecord("ADDED", "note of ADDED"));
    EXPECT_EQ(ExtensionsAt(path_), (std::vector<Text>{"NEW", "ADDED"}));
}

TEST_F(ReplacedFileTest, AFileAtThePathThatCannotBeOpenedTakesNoChange) {
    const std::filesystem::path built = dir_ / "not-a-database";
    std::ofstream(built) << "these are not records";
    std::filesystem::rename(built, path_);
    EXPECT_FALSE(db_.AppendRecord("LOST", "note of LOST"));
    std::ifstream in(path_);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "these are not records");
    // Once a database is back, it is used.
    ReplaceWith({"NEW"});
    ASSERT_TRUE(db_.AppendRecord("ADDED", "note of ADDED"));
    EXPECT_EQ(ExtensionsAt(path_), (std::vector<Text>{"NEW", "ADDED"}));
    EXPECT_TRUE(Finds(db_, "ADDED"));
}

// The index file holds nothing the records do not: removed or replaced while
// the program runs, it is made again at its path, and lookups stay right.
TEST_F(ReplacedFileTest, TheIndexFileRemovedOrDamagedIsMadeAgain) {
    const std::filesystem::path index = db_.IndexPath(kIndexName);
    const std::vector<std::function<void()>> harms{
        [&] { std::filesystem::remove(index); },
        [&] {
            const std::filesystem::path garbage = dir_ / "garbage";
            std::ofstream(garbage) << std::string(8192, 'x');
            std::filesystem::rename(garbage, index);
        },
    };
    int added = 0;
    for (const auto& harm : harms) {
        harm();
        EXPECT_TRUE(Finds(db_, "OLD"));
        const std::string extension = "ADDED" + std::to_string(++added);
        ASSERT_TRUE(db_.AppendRecord(extension, "note of " + extension));
        EXPECT_TRUE(Finds(db_, extension.c_str()));
        db_.GoTo(1);
        EXPECT_FALSE(db_.FindByIndex("MISSING"));

        std::ifstream in(index, std::ios::binary);
        std::string header(16, '\0');
        in.read(header.data(), 16);
        EXPECT_EQ(header, std::string("SQLite format 3\0", 16));
        // Another copy finds the record through the index file at the path.
        ExtensionDatabase other;
        Open(other);
        EXPECT_TRUE(Finds(other, extension.c_str()));
    }
}

}  // namespace
}  // namespace kavrun::testing
