/*
 * Tests InitialiseMainWindow, which opens or creates the extension database and its index, purges
 * records marked deleted, fills the annotation box and adds a tray icon. Each test runs it through
 * a StartupContext built over a temporary folder, scripted message boxes, a fake text box and a
 * fake clock, with a counter for the tray-icon callback. The cases cover a first start, marked
 * records, and a damaged file moved aside under a clock-stamped name together with its journal.
 * They also cover a file refused as busy, unwritable or failing, and fatal failures that warn and
 * return false.
 */
#include "window/main_window_start.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <sqlite3.h>

#include "platform/literal.h"
#include "product/product_texts.h"
#include "schema/extension_schema.h"
#include "store/store_fixture.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kavrun::testing {
namespace {

// A store whose second Open fails, as a file that vanished after creation.
class SecondOpenFails : public ExtensionDatabase {
  public:
    // The pre-increment lets only the first call reach the real store; from the second call on,
    // the call fails before the path is tried.
    bool Open(const std::filesystem::path& path) override {
        return ++opens_ < 2 && ExtensionDatabase::Open(path);
    }

  private:
    int opens_ = 0;
};

// Start builds a fresh context on each call, so a test can change path_ between starts.
class StartupTest : public ::testing::Test {
  protected:
    bool Start(ExtensionDatabase& database) {
        StartupContext context{database,       path_,  messages_,
                               annotationBox_, clock_, [this] { ++trayIcons_; }};
        return InitialiseMainWindow(context);
    }
    // Collects the text of every box shown, and fails the test for any box that is not a warning.
    std::vector<Text> Warnings() const {
        std::vector<Text> texts;
        for (const auto& box : messages_.shown) {
            EXPECT_EQ(box.kind, MessageKind::Warning);
            texts.push_back(box.message);
        }
        return texts;
    }

    TempDir dir_;
    // Declared after dir_ because members initialise in declaration order, and the path is formed
    // from the folder.
    std::filesystem::path path_ = dir_ / "extensions.edb";
    ScriptedMessageBoxes messages_;
    FakeTextBox annotationBox_;
    FakeClock clock_;
    int trayIcons_ = 0;
};

TEST_F(StartupTest, FirstStartCreatesTheDatabaseSilently) {
    ExtensionDatabase database;
    ASSERT_TRUE(Start(database));
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_TRUE(std::filesystem::exists(path_));
    EXPECT_TRUE(std::filesystem::exists(database.IndexPath(IndexName())));
    EXPECT_EQ(database.RecordCount(), 0);
    EXPECT_EQ(annotationBox_.value, HelpText());
    EXPECT_EQ(annotationBox_.changes, 1);
    EXPECT_EQ(trayIcons_, 1);
}

TEST_F(StartupTest, MarkedRecordsArePurgedBeforeTheIndexIsBuilt) {
    {
        ExtensionDatabase earlier;
        ASSERT_TRUE(Start(earlier));
        ASSERT_TRUE(earlier.AppendRecord("doc", "1"));
        ASSERT_TRUE(earlier.AppendRecord("txt", "2"));
        earlier.GoTo(1);
        ASSERT_TRUE(earlier.MarkDeleted());
    }
    ExtensionDatabase database;
    ASSERT_TRUE(Start(database));
    // Of the two records only one remains, and the index built at start finds only the unmarked
    // one.
    EXPECT_EQ(database.RecordCount(), 1);
    EXPECT_FALSE(database.FindByIndex("doc"));
    EXPECT_TRUE(database.FindByIndex("txt"));
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(StartupTest, ADamagedFileIsKeptAsideAndNamed) {
    const std::string garbage = "this is not a database, but somebody's data";
    // Writes bytes that are not a database where the store expects its file; they must reappear
    // unchanged under the kept-aside name.
    std::ofstream(path_, std::ios::binary) << garbage;
    ExtensionDatabase database;
    ASSERT_TRUE(Start(database));
    // The kept-aside name comes from the original path and the clock's stamp, so the test can
    // predict it.
    const std::filesystem::path kept = KeptAsidePath(path_, clock_.stamp);
    std::ifstream in(kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
    EXPECT_EQ(database.RecordCount(), 0);
    ASSERT_EQ(Warnings().size(), 1u);
    // The single warning must name the file the data was moved to.
    EXPECT_NE(Warnings()[0].find(kept.filename().string()), Text::npos);
    EXPECT_EQ(trayIcons_, 1);
}

// A store that cannot open the file for a given reason.
class OpenRefused : public ExtensionDatabase {
  public:
    explicit OpenRefused(StoreProblem problem) : problem_(problem) {}
    bool Open(const std::filesystem::path&) override { return false; }
    StoreProblem LastProblem() const override { return problem_; }
    bool CreateIfMissing(const std::filesystem::path&,
                         const std::vector<FieldDescriptor>&) override {
        ++creates;
        return false;
    }
    int creates = 0;

  private:
    StoreProblem problem_;
};

// A database that is fine but cannot be used now is left exactly as it is:
// nothing renamed, nothing created, and the warning says what is true.
TEST_F(StartupTest, ABusyOrUnwritableDatabaseIsLeftAloneAndNamed) {
    struct Case {
        StoreProblem problem;
        const char* saying;
    };
    // Each of the three problems gets its own wording, and every warning must also carry the
    // notice that the program will end.
    const Case cases[] = {
        {StoreProblem::Busy, "正被另一个程序使用"},
        {StoreProblem::NotWritable, "无法以写入方式打开数据库文件"},
        {StoreProblem::Failed, "无法打开数据库文件"},
    };
    // One file is written before the loop, and it must outlast all three refused starts untouched.
    std::ofstream(path_, std::ios::binary) << "somebody's records";
    for (const Case& c : cases) {
        messages_.shown.clear();
        OpenRefused database(c.problem);
        EXPECT_FALSE(Start(database));
        ASSERT_EQ(Warnings().size(), 1u);
        EXPECT_NE(Warnings()[0].find(Gbk(c.saying)), Text::npos) << Warnings()[0];
        EXPECT_NE(Warnings()[0].find(Gbk("程序将结束")), Text::npos);
        // A refusal must not lead to an attempt to create a new store over the file.
        EXPECT_EQ(database.creates, 0);
    }
    // The folder must hold only the original file: nothing renamed aside and nothing new created.
    EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir_.path()),
                                                 std::filesystem::directory_iterator()),
              std::vector<std::filesystem::path>{path_});
    std::ifstream in(path_, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "somebody's records");
    EXPECT_EQ(trayIcons_, 0);
}

// The real store against a file that another program holds: it is waited
// for, then reported busy; the records in its log stay where they are.
TEST_F(StartupTest, ADatabaseHeldByAnotherProgramIsNotMistakenForDamage) {
    {
        ExtensionDatabase earlier;
        ASSERT_TRUE(Start(earlier));
        ASSERT_TRUE(earlier.AppendRecord("doc", "kept"));
    }
    // A separate sqlite3 connection takes an exclusive lock, so the store under test meets a busy
    // file rather than a damaged one.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    messages_.shown.clear();
    {
        // StoreOptions{200} is handed to the store. While the lock is held, the test expects the
        // store to give up, report busy and return false.
        ExtensionDatabase database(StoreOptions{200});
        EXPECT_FALSE(Start(database));
    }
    // The lock is released before any ASSERT, so an early return cannot leave the file held.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find(Gbk("正被另一个程序使用")), Text::npos);
    EXPECT_FALSE(std::filesystem::exists(KeptAsidePath(path_, clock_.stamp)));
    ExtensionDatabase database;
    messages_.shown.clear();
    // Once the holder is gone, a normal start succeeds silently and the earlier record is still
    // found.
    ASSERT_TRUE(Start(database));
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_TRUE(database.FindByIndex("doc"));
}

TEST_F(StartupTest, ADamagedFileIsKeptAsideWithItsJournalFiles) {
    std::ofstream(path_, std::ios::binary) << "not a database";
    // The journal name is the database path with -wal appended. Its 4096 bytes must reappear under
    // the kept-aside name with the same suffix.
    std::filesystem::path log = path_;
    log += "-wal";
    std::ofstream(log, std::ios::binary) << std::string(4096, 'w');
    ExtensionDatabase database;
    ASSERT_TRUE(Start(database));
    std::filesystem::path keptLog = KeptAsidePath(path_, clock_.stamp);
    keptLog += "-wal";
    EXPECT_EQ(std::filesystem::file_size(keptLog), 4096u);
    EXPECT_EQ(database.RecordCount(), 0);
}

TEST_F(StartupTest, FatalFailuresWarnAndStop) {
    {
        // A path inside a folder that does not exist makes creation fail.
        path_ = dir_ / "no such folder" / "extensions.edb";
        ExtensionDatabase database;
        EXPECT_FALSE(Start(database));
        EXPECT_EQ(Warnings(), std::vector<Text>{Gbk("数据库创建失败！程序将结束！")});
    }
    {
        messages_.shown.clear();
        path_ = dir_ / "second.edb";
        SecondOpenFails database;
        EXPECT_FALSE(Start(database));
        EXPECT_EQ(Warnings(), std::vector<Text>{Gbk("数据库创建成功，但是打开失败！程序将结束！")});
    }
    {
        messages_.shown.clear();
        path_ = dir_ / "third.edb";
        ExtensionDatabase database;
        // An index path that is a folder holding a file cannot be replaced.
        const std::filesystem::path index = dir_ / "\xE6\xBE\x88\xE5\xB2\x9A.ENX";
        std::filesystem::create_directories(index / "keep");
        EXPECT_FALSE(Start(database));
        EXPECT_EQ(Warnings(), std::vector<Text>{Gbk("创建索引失败！程序将结束")});
    }
    // None of the three failed starts may add a tray icon or write to the annotation box.
    EXPECT_EQ(trayIcons_, 0);
    EXPECT_EQ(annotationBox_.changes, 0);
}

}  // namespace
}  // namespace kavrun::testing
