/*
 * Drives the record commands AddRecord, ModifyRecord, DeleteRecord, ClearDatabase and
 * ShowRecordCount against a real store through the editing fixture, with a fake window, message
 * boxes, clock and event pump. A test fills the extension and annotation boxes, either through
 * Enter or by setting a box's value directly, runs a command on editing_, then checks the messages
 * shown, the window titles and the stored fields. Answers queued in messages_.answers settle each
 * question in order, and each write that ends shows a status title followed by the idle title.
 */
#include "editing/record_commands.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "lookup/extension_lookup.h"
#include "platform/literal.h"
#include "product/product_texts.h"
#include "store/store_fixture.h"
#include "support/editing_fixture.h"
#include "support/fakes.h"

namespace kavrun::testing {
namespace {

// A store whose delete mark fails, and which counts its purges.
class MarkFails : public ExtensionDatabase {
  public:
    // Counted so that a test can see the purge still runs after the delete mark has failed.
    int purges = 0;
    // Always fails, so DeleteRecord takes its failure path without a real store error.
    bool MarkDeleted() override { return false; }
    bool PurgeDeleted() override {
        ++purges;
        return ExtensionDatabase::PurgeDeleted();
    }
};

class RecordCommandsTest : public EditingTest<StoreTest> {
  protected:
    void SetUp() override {
        EditingTest::SetUp();
        // Retitles the window with the annotation's length on every change of that box; this is
        // the AnnotationLengthTitle(0) seen when Delete empties the box.
        annotationBox_.onChange = [this] {
            window_.setTitle(AnnotationLengthTitle(text::length(annotationBox_.value)));
        };
    }
};

// No lookup has found a record, so Modify and Delete refuse with a message and the count, shown as
// information, is 0; Add still works and leaves the lookup's title, its status and the idle title.
TEST_F(RecordCommandsTest, EmptyDatabase) {
    Enter("doc", "Word");
    const Text lookupTitle = window_.currentTitle;
    ModifyRecord(editing_);
    DeleteRecord(editing_);
    ShowRecordCount(editing_);
    EXPECT_EQ(messages_.texts(),
              (std::vector<Text>{Gbk("尚未有当前记录可供修改，因为您暂未查询记录！"),
                                 Gbk("尚未有当前记录可供删除，因为您暂未查询记录！"),
                                 Gbk("您的当前数据库共有 0 条扩展名数据！")}));
    EXPECT_EQ(messages_.shown[2].kind, MessageKind::Information);
    AddRecord(editing_);
    EXPECT_EQ(db_.RecordCount(), 1);
    EXPECT_EQ(window_.titles,
              (std::vector<Text>{lookupTitle, Gbk("添加新纪录“doc”成功！"), IdleTitle()}));
}

TEST_F(RecordCommandsTest, AddAcceptsAnEmptyExtensionAsTyped) {
    // The extension may be empty, and neither field is trimmed before it is stored.
    Enter("", " Note ");
    AddRecord(editing_);
    ASSERT_EQ(db_.RecordCount(), 1);
    EXPECT_EQ(db_.ReadField(kExtensionField), "");
    EXPECT_EQ(db_.ReadField(kAnnotationField), " Note ");
}

// Not only the current record: no second record with one key is added, and
// the record that holds the key becomes current, so that Modify, which the
// warning points to, acts on it.
TEST_F(RecordCommandsTest, AddRefusesAnExtensionStoredOnAnyRecord) {
    const Text warning = Gbk("数据库中已存在该扩展名！如果您只是想要修改注释信息，请点击修改！");
    Append({"txt", "doc"});
    Enter("TXT", "");  // the lookup makes txt current
    AddRecord(editing_);
    // Refused by key, not by spelling: TXT matches the stored txt, and no record is added.
    EXPECT_EQ(messages_.texts(), std::vector<Text>{warning});
    EXPECT_EQ(db_.RecordCount(), 2);

    db_.GoTo(2);  // doc current while "txt" is typed
    extensionBox_.value = "txt";
    AddRecord(editing_);
    EXPECT_EQ(messages_.texts(), (std::vector<Text>{warning, warning}));
    EXPECT_EQ(db_.RecordCount(), 2);
    // The refusal made record 1, the one holding txt, current instead of doc.
    EXPECT_EQ(db_.RecordNumber(), 1);

    extensionBox_.value = "xls";  // stored nowhere
    AddRecord(editing_);
    EXPECT_EQ(db_.RecordCount(), 3);
    // A free key is appended as record 3 and becomes current.
    EXPECT_EQ(db_.RecordNumber(), 3);
}

TEST_F(RecordCommandsTest, ModifyAsksOnlyWhenTheExtensionChanges) {
    Append({"txt"});
    Enter("TXT", "new text");
    // A change of case alone keeps the key, so no question is asked, yet the extension is stored
    // as typed.
    ModifyRecord(editing_);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(db_.ReadField(kExtensionField), "TXT");
    EXPECT_EQ(db_.ReadField(kAnnotationField), "new text");
    EXPECT_EQ(window_.titles.back(), IdleTitle());
    EXPECT_EQ(window_.titles[window_.titles.size() - 2], Gbk("修改当前纪录“TXT”成功！"));

    extensionBox_.value = "htm";
    annotationBox_.value = "html";
    const std::size_t titlesBefore = window_.titles.size();
    messages_.answers = {MessageAnswer::Cancel};
    // Cancel writes nothing and shows no status, so the number of titles stays as it was.
    ModifyRecord(editing_);
    EXPECT_EQ(messages_.texts(),
              std::vector<Text>{Gbk("您将要将当前查询的扩展名【TXT】修改成【htm】，请确定要这"
                                    "样做吗？（通常情况下只是修改注释信息而扩展名保持不变）")});
    EXPECT_EQ(messages_.shown[0].kind, MessageKind::OkCancel);
    EXPECT_EQ(db_.ReadField(kExtensionField), "TXT");
    EXPECT_EQ(window_.titles.size(), titlesBefore);

    messages_.answers = {MessageAnswer::Ok};
    ModifyRecord(editing_);
    EXPECT_EQ(db_.ReadField(kExtensionField), "htm");
    EXPECT_EQ(db_.ReadField(kAnnotationField), "html");
    db_.GoTo(1);
    // Searching again from record 1 for HTM shows the index follows the new extension.
    EXPECT_TRUE(db_.FindByIndex("HTM"));
}

TEST_F(RecordCommandsTest, AFailingWriteChangesNothingAndSaysSo) {
    Append({"txt"});
    Enter("txt", "changed");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
    // A trigger added over a second connection aborts any update of the annotation column, so only
    // that write fails.
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER refuse BEFORE UPDATE OF annotation ON records "
                           "BEGIN SELECT RAISE(ABORT, 'injected'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    extensionBox_.value = "TXT";  // both fields would change
    ModifyRecord(editing_);
    // The extension, written by the same command, is back to txt as well: the two writes stand or
    // fall together.
    EXPECT_EQ(db_.ReadField(kExtensionField), "txt");
    EXPECT_EQ(db_.ReadField(kAnnotationField), "note of txt");
    EXPECT_NE(
        std::find(window_.titles.begin(), window_.titles.end(), Gbk("修改当前纪录“TXT”失败！")),
        window_.titles.end());
}

TEST_F(RecordCommandsTest, DeleteIgnoresCaseThenEmptiesBothBoxes) {
    Append({"doc", "txt"});
    Enter("TXT", "anything");
    window_.titles.clear();
    DeleteRecord(editing_);
    EXPECT_EQ(db_.RecordCount(), 1);
    EXPECT_EQ(extensionBox_.value, "");
    EXPECT_EQ(annotationBox_.value, "");
    // Status, the lookup's text for the empty box, the emptied box, then idle.
    ASSERT_EQ(window_.titles.size(), 4u);
    // Title 1, the lookup's title for the emptied extension box, is left unchecked.
    EXPECT_EQ(window_.titles[0], Gbk("删除当前纪录“TXT”成功！"));
    EXPECT_EQ(window_.titles[2], AnnotationLengthTitle(0));
    EXPECT_EQ(window_.titles[3], IdleTitle());
    EXPECT_EQ(clock_.sleeps.size(), 201u);

    Enter("htm", "x");
    db_.GoTo(1);
    // With doc current and htm typed, Delete goes by the typed key, not by the current record, and
    // refuses.
    DeleteRecord(editing_);
    EXPECT_EQ(messages_.texts(), std::vector<Text>{Gbk("该扩展名尚未入库，因此谈不上删除！")});
    EXPECT_EQ(db_.RecordCount(), 1);
}

TEST_F(RecordCommandsTest, AFailingMarkStillPurgesAndKeepsTheBoxes) {
    MarkFails database;
    ASSERT_TRUE(database.Open(path_));
    ASSERT_TRUE(database.AppendRecord("txt", "t"));
    EditingContext context{database,  extensionBox_, annotationBox_, window_,
                           messages_, clock_,        events_};
    extensionBox_.value = "txt";
    annotationBox_.value = "typed";
    DeleteRecord(context);
    EXPECT_EQ(database.purges, 1);
    EXPECT_EQ(extensionBox_.value, "txt");
    EXPECT_EQ(annotationBox_.value, "typed");
    // On failure the boxes keep what was typed, and only the failure status and the idle title
    // appear.
    EXPECT_EQ(window_.titles, (std::vector<Text>{Gbk("删除当前纪录“txt”失败！"), IdleTitle()}));
}

TEST_F(RecordCommandsTest, ClearOnlyOnOkAndLeavesTheBoxes) {
    Append({"a", "b"});
    Enter("a", "kept");
    messages_.answers = {MessageAnswer::Cancel};
    ClearDatabase(editing_);
    EXPECT_EQ(db_.RecordCount(), 2);
    messages_.answers = {MessageAnswer::Ok};
    // The same question is asked both times; only Ok removes every record, and neither box is
    // touched.
    ClearDatabase(editing_);
    EXPECT_EQ(db_.RecordCount(), 0);
    EXPECT_EQ(extensionBox_.value, "a");
    EXPECT_EQ(annotationBox_.value, "kept");
    EXPECT_EQ(messages_.shown[1].message,
              Gbk("您当真要清空扩展名数据库的全部内容？此举很危险，请慎重选择！"));
}

TEST_F(RecordCommandsTest, CountIncludesMarkedRecords) {
    Append({"a", "b", "c"});
    // A marked record is still counted until it is purged, so the count stays 3.
    ASSERT_TRUE(db_.MarkDeleted());
    ShowRecordCount(editing_);
    EXPECT_EQ(messages_.texts(), std::vector<Text>{Gbk("您的当前数据库共有 3 条扩展名数据！")});
}

TEST_F(RecordCommandsTest, ACommandDuringTheWaitRunsNested) {
    Enter("doc", "Word");
    // While the first Add waits after its status, the fake pump runs a second Add at dispatch 3,
    // so both statuses come before both idle titles.
    events_.onDispatch[3] = [this] {
        extensionBox_.value = "xls";
        annotationBox_.value = "Excel";
        AddRecord(editing_);
    };
    window_.titles.clear();
    AddRecord(editing_);
    EXPECT_EQ(db_.RecordCount(), 2);
    EXPECT_EQ(window_.titles,
              (std::vector<Text>{Gbk("添加新纪录“doc”成功！"), Gbk("添加新纪录“xls”成功！"),
                                 IdleTitle(), IdleTitle()}));
}

}  // namespace
}  // namespace kavrun::testing
