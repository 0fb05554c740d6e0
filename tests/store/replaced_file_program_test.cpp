// The real program builds a new database elsewhere (`kavrun --import` into a
// file of its own), and it is renamed over the database this copy has open,
// as a backup restored with `mv` would be.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "store/store_fixture.h"
#include "support/child_process.h"

namespace kavrun::testing {
namespace {

class ReplacedFileProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "runtime");
        std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);
    }

    // `kavrun --database <database> --import <file>`; its exit status.
    int Import(const std::filesystem::path& database, const std::filesystem::path& file) {
        return WaitForChild(StartProgram(
            KAVRUN_PROGRAM,
            {"--database", database.string(), "--import", file.string(), "--policy", "auto"},
            dir_.path(), dir_ / "output"));
    }

    TempDir dir_;
};

TEST_F(ReplacedFileProgramTest, ADatabaseBuiltByTheProgramAndRenamedOverThePathIsUsed) {
    const std::filesystem::path path = dir_ / "extensions.edb";
    StoreOptions options;
    options.fileCheckInterval = std::chrono::milliseconds(0);
    ExtensionDatabase db(options);
    ASSERT_TRUE(db.Create(path, StandardSchema()));
    ASSERT_TRUE(db.Open(path));
    ASSERT_TRUE(db.CreateIndex(kIndexName, IgnoreCase | IgnoreSpaces, kExtensionFieldName));
    ASSERT_TRUE(db.AppendRecord("OLD", "old note"));

    const std::filesystem::path text = dir_ / "records.txt";
    std::ofstream(text, std::ios::binary) << "NEW,,,new note;;;MORE,,,more note;;;";
    std::filesystem::create_directories(dir_ / "incoming");
    const std::filesystem::path built = dir_ / "incoming" / "extensions.edb";
    ASSERT_EQ(Import(built, text), 0);
    std::filesystem::rename(built, path);

    db.GoTo(1);
    ASSERT_TRUE(db.FindByIndex("new"));
    EXPECT_EQ(db.ReadField(kAnnotationField), "new note");
    db.GoTo(1);
    EXPECT_FALSE(db.FindByIndex("OLD"));
    ASSERT_TRUE(db.AppendRecord("ADDED", "added note"));

    // The program, run on the path now, finds this copy's record in its file.
    std::ofstream(text, std::ios::binary) << "LATER,,,later note;;;";
    ASSERT_EQ(Import(path, text), 0);
    db.GoTo(1);
    ASSERT_TRUE(db.FindByIndex("LATER"));
    db.Close();

    ExtensionDatabase again;
    ASSERT_TRUE(again.Open(path));
    EXPECT_EQ(AllRecords(again), (Records{{"NEW", "new note"},
                                          {"MORE", "more note"},
                                          {"ADDED", "added note"},
                                          {"LATER", "later note"}}));
}

}  // namespace
}  // namespace kavrun::testing
