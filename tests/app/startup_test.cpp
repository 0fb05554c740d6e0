/*
 * Runs InitialiseMainWindow on a real database file in a temporary folder, with scripted message
 * boxes, a fake annotation box, a fake clock and a counter in place of the tray icon. The cases
 * are a first start, records marked deleted, a damaged file set aside under a name stamped by the
 * clock, and three failures that stop the start. A successful start counts one tray icon and one
 * change to the annotation box; a failed one counts neither, and each failure shows exactly one
 * warning.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/literal.h"
#include "platform/product_texts.h"
#include "store/store_fixture.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kavrun::testing {
namespace {

// A store whose second Open fails, as a file that vanished after creation.
class SecondOpenFails : public ExtensionDatabase {
  public:
    bool Open(const std::filesystem::path& path) override {
        // The first call sees opens_ become 1 and opens normally. From the second call on, the
        // check fails, so false is returned without calling the base Open.
        return ++opens_ < 2 && ExtensionDatabase::Open(path);
    }

  private:
    int opens_ = 0;
};

class StartupTest : public ::testing::Test {
  protected:
    bool Start(ExtensionDatabase& database) {
        // The context is built again for each call, so a path_ changed between calls takes effect.
        // Each call of the last field adds one to trayIcons_.
        StartupContext context{database,       path_,  messages_,
                               annotationBox_, clock_, [this] { ++trayIcons_; }};
        return InitialiseMainWindow(context);
    }
    // Gathers the text of every message shown so far and expects each of them to be a warning.
    std::vector<Text> Warnings() const {
        std::vector<Text> texts;
        for (const auto& box : messages_.shown) {
            EXPECT_EQ(box.kind, MessageKind::Warning);
            texts.push_back(box.message);
        }
        return texts;
    }

    TempDir dir_;
    std::filesystem::path path_ = dir_ / "extensions.edb";
    ScriptedMessageBoxes messages_;
    FakeTextBox annotationBox_;
    FakeClock clock_;
    // Counts calls of the context's callback across every Start in a test.
    int trayIcons_ = 0;
};

TEST_F(StartupTest, FirstStartCreatesTheDatabaseSilently) {
    ExtensionDatabase database;
    ASSERT_TRUE(Start(database));
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_TRUE(std::filesystem::exists(path_));
    // The index is created as well as the data file, even though there are no records.
    EXPECT_TRUE(std::filesystem::exists(database.IndexPath(IndexName())));
    EXPECT_EQ(database.RecordCount(), 0);
    EXPECT_EQ(annotationBox_.value, HelpText());
    // Set exactly once, to the help text.
    EXPECT_EQ(annotationBox_.changes, 1);
    EXPECT_EQ(trayIcons_, 1);
}

TEST_F(StartupTest, MarkedRecordsArePurgedBeforeTheIndexIsBuilt) {
    {
        ExtensionDatabase earlier;
        ASSERT_TRUE(Start(earlier));
        ASSERT_TRUE(earlier.AppendRecord("doc", "1"));
        ASSERT_TRUE(earlier.AppendRecord("txt", "2"));
        // Position 1 is "doc", the first record appended, as the checks below confirm. The scope
        // closes the earlier database before the second start.
        earlier.GoTo(1);
        ASSERT_TRUE(earlier.MarkDeleted());
    }
    ExtensionDatabase database;
    ASSERT_TRUE(Start(database));
    // The marked record is gone, and the index rebuilt at start finds only "txt".
    EXPECT_EQ(database.RecordCount(), 1);
    EXPECT_FALSE(database.FindByIndex("doc"));
    EXPECT_TRUE(database.FindByIndex("txt"));
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(StartupTest, ADamagedFileIsKeptAsideAndNamed) {
    const std::string garbage = "this is not a database, but somebody's data";
    std::ofstream(path_, std::ios::binary) << garbage;
    ExtensionDatabase database;
    ASSERT_TRUE(Start(database));
    // The garbage is moved to the name KeptAsidePath builds from the fake clock's stamp, byte for
    // byte, and an empty database takes its place.
    const std::filesystem::path kept = KeptAsidePath(path_, clock_.stamp);
    std::ifstream in(kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
    EXPECT_EQ(database.RecordCount(), 0);
    ASSERT_EQ(Warnings().size(), 1u);
    // The one warning must name the file set aside.
    EXPECT_NE(Warnings()[0].find(kept.filename().string()), Text::npos);
    EXPECT_EQ(trayIcons_, 1);
}

TEST_F(StartupTest, FatalFailuresWarnAndStop) {
    {
        // The parent folder does not exist, so the database cannot be created.
        path_ = dir_ / "no such folder" / "extensions.edb";
        ExtensionDatabase database;
        EXPECT_FALSE(Start(database));
        EXPECT_EQ(Warnings(), std::vector<Text>{Gbk("数据库创建失败！程序将结束！")});
    }
    {
        messages_.shown.clear();
        path_ = dir_ / "second.edb";
        SecondOpenFails database;
        // SecondOpenFails creates the file on its first Open, then fails the next one.
        EXPECT_FALSE(Start(database));
        EXPECT_EQ(Warnings(), std::vector<Text>{Gbk("数据库创建成功，但是打开失败！程序将结束！")});
    }
    {
        messages_.shown.clear();
        path_ = dir_ / "third.edb";
        ExtensionDatabase database;
        // An index path that is a folder holding a file cannot be replaced.
        const std::filesystem::path index = dir_ / "\xE6\xBE\x88\xE5\xB2\x9A.ENX";
        // The index path is a folder holding a file, so nothing can replace it.
        std::filesystem::create_directories(index / "keep");
        EXPECT_FALSE(Start(database));
        EXPECT_EQ(Warnings(), std::vector<Text>{Gbk("创建索引失败！程序将结束")});
    }
    // Checked once for all three failures: none reached the tray icon or the annotation box.
    EXPECT_EQ(trayIcons_, 0);
    EXPECT_EQ(annotationBox_.changes, 0);
}

}  // namespace
}  // namespace kavrun::testing
