// "The same extension" is the index key wherever records are matched: the
// record the lookup shows is the one the commands act on, and neither a
// command nor an import puts a second record beside one with the same key.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "editing/record_commands.h"
#include "exchange/import_records.h"
#include "lookup/extension_lookup.h"
#include "platform/literal.h"
#include "product/product_texts.h"
#include "store/store_fixture.h"
#include "support/editing_fixture.h"
#include "support/shown_import.h"

namespace kavrun::testing {
namespace {

enum class Action { Add, Modify, Delete, ImportKeep, ImportOverwrite };

const Text kAlreadyStored = Gbk("数据库中已存在该扩展名！如果您只是想要修改注释信息，请点击修改！");
const Text kNotStored = Gbk("该扩展名尚未入库，因此谈不上删除！");

Text Rename(const Text& from, const Text& to) {
    return Gbk("您将要将当前查询的扩展名【") + from + Gbk("】修改成【") + to +
           Gbk("】，请确定要这样做吗？（通常情况下只是修改注释信息而扩展名保持不变）");
}

Text Done(long long added, long long count) {
    return Gbk("导入完毕！共导入 ") + std::to_string(added) +
           Gbk(" 条有效记录，当前库存全部记录有 ") + std::to_string(count) + Gbk(" 条");
}

using SameKeyTest = EditingTest<StoreTest>;

TEST_F(SameKeyTest, TheCommandsAndTheImportMatchRecordsByTheirKey) {
    struct Case {
        const char* what;
        Records stored;
        std::vector<long long> marked;  // delete marks left from before
        Text typed;                     // into the extension box: the lookup runs
        Text shown;                     // what the lookup then shows
        long long currentAfterwards;    // 0, or a record made current after the lookup
        Action action;
        Text annotationOrImport;  // typed annotation, or the imported text
        std::vector<MessageAnswer> answers;
        Records expected;
        std::vector<Text> messages;
        long long current;  // the current record at the end; 0 to leave unchecked
    };
    const Case cases[] = {
        // Shown but refused: the lookup drops blanks, so must the commands.
        {"delete of a record shown under its blank-free spelling",
         {{"Z Q9", "zq9 note"}},
         {},
         "zq9",
         "zq9 note",
         0,
         Action::Delete,
         "",
         {},
         {},
         {},
         0},
        {"add of a shown record",
         {{"Z Q9", "zq9 note"}},
         {},
         "zq9",
         "zq9 note",
         0,
         Action::Add,
         "second",
         {},
         {{"Z Q9", "zq9 note"}},
         {kAlreadyStored},
         1},
        {"modify re-spells the shown record after the question",
         {{"Z Q9", "zq9 note"}},
         {},
         "zq9",
         "zq9 note",
         0,
         Action::Modify,
         "new note",
         {MessageAnswer::Ok},
         {{"zq9", "new note"}},
         {Rename("Z Q9", "zq9")},
         1},
        {"delete of a text that is not stored is still refused",
         {{"txt", "t"}},
         {},
         "txtx",
         "",
         0,
         Action::Delete,
         "",
         {},
         {{"txt", "t"}},
         {kNotStored},
         0},
        // Shadowed by import: a trailing blank is the same key.
        {"import under Keep of a blank-trailed spelling",
         {{"txt", "t"}},
         {},
         "",
         "",
         0,
         Action::ImportKeep,
         "txt ,,,imported note",
         {},
         {{"txt", "t"}},
         {Done(0, 1)},
         1},
        {"import under Overwrite of a blank-trailed spelling",
         {{"txt", "t"}},
         {},
         "",
         "",
         0,
         Action::ImportOverwrite,
         "T X T ,,,imported note",
         {},
         {{"T X T ", "imported note"}},
         {Done(1, 1)},
         1},
        {"add with a trailing blank",
         {{"txt", "t"}},
         {},
         "txt ",
         "t",
         0,
         Action::Add,
         "x",
         {},
         {{"txt", "t"}},
         {kAlreadyStored},
         1},
        // Another record current (as after an import): the key is held elsewhere.
        {"add of a key stored elsewhere makes that record current",
         {{"doc", "d"}, {"txt", "t"}},
         {},
         "TXT",
         "t",
         1,
         Action::Add,
         "x",
         {},
         {{"doc", "d"}, {"txt", "t"}},
         {kAlreadyStored},
         2},
        {"a rename onto another record's key is refused before any question",
         {{"doc", "d"}, {"txt", "t"}},
         {},
         "t xt",
         "t",
         1,
         Action::Modify,
         "x",
         {},
         {{"doc", "d"}, {"txt", "t"}},
         {kAlreadyStored},
         2},
        {"a rename onto a free key is asked and made",
         {{"doc", "d"}, {"txt", "t"}},
         {},
         "htm",
         "",
         1,
         Action::Modify,
         "h",
         {MessageAnswer::Ok},
         {{"htm", "h"}, {"txt", "t"}},
         {Rename("doc", "htm")},
         1},
        // Lost to an old mark: a marked record is gone for the user.
        {"import under Keep beside a record marked before",
         {{"txt", "t"}},
         {1},
         "",
         "",
         0,
         Action::ImportKeep,
         "TXT,,,imported",
         {},
         {{"TXT", "imported"}},
         {Done(1, 1)},
         1},
        {"add of the key of a marked record, another record current",
         {{"txt", "t"}, {"doc", "d"}},
         {1},
         "txt",
         "t",
         2,
         Action::Add,
         "x",
         {},
         {{"doc", "d"}, {"txt", "x"}},
         {},
         3},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(db_.RemoveAll());
        for (const auto& [extension, annotation] : c.stored) {
            ASSERT_TRUE(db_.AppendRecord(extension, annotation));
        }
        for (const long long number : c.marked) {
            ASSERT_TRUE(db_.GoTo(number) && db_.MarkDeleted());
        }
        db_.GoTo(1);
        messages_.shown.clear();
        messages_.answers.assign(c.answers.begin(), c.answers.end());
        extensionBox_.setText(c.typed);
        if (!c.shown.empty()) {
            EXPECT_EQ(annotationBox_.value, c.shown) << c.what;
        }
        if (c.currentAfterwards != 0) {
            db_.GoTo(c.currentAfterwards);
        }
        annotationBox_.value = c.annotationOrImport;
        switch (c.action) {
            case Action::Add:
                AddRecord(editing_);
                break;
            case Action::Modify:
                ModifyRecord(editing_);
                break;
            case Action::Delete:
                DeleteRecord(editing_);
                break;
            case Action::ImportKeep:
            case Action::ImportOverwrite: {
                ImportShown(db_, c.annotationOrImport,
                            c.action == Action::ImportKeep ? DuplicatePolicy::Keep
                                                           : DuplicatePolicy::Overwrite,
                            messages_);
                break;
            }
        }
        EXPECT_EQ(messages_.texts(), c.messages) << c.what;
        if (c.current != 0 && c.action != Action::ImportKeep &&
            c.action != Action::ImportOverwrite) {
            EXPECT_EQ(db_.RecordNumber(), c.current) << c.what;
        }
        // As the next start would see it.
        ASSERT_TRUE(db_.PurgeDeleted());
        EXPECT_EQ(AllRecords(db_), c.expected) << c.what;
    }
}

// Another copy of the program adds the key after this copy's lookup, or
// while the rename question is on screen: the write, holding the lock, still
// finds it.
TEST_F(SameKeyTest, AKeyAddedByAnotherCopyMeanwhileIsStillFound) {
    ASSERT_TRUE(db_.AppendRecord("doc", "d"));
    ExtensionDatabase other;
    ASSERT_TRUE(other.Open(path_));
    ASSERT_TRUE(other.CreateIndex(kIndexName, IgnoreCase | IgnoreSpaces, kExtensionFieldName));

    extensionBox_.setText("txt");  // not stored: doc stays current
    annotationBox_.value = "mine";
    messages_.answers = {MessageAnswer::Ok};
    messages_.whileShown = [&other] {
        if (other.RecordCount() == 1) {
            ASSERT_TRUE(other.AppendRecord("TXT", "theirs"));
        }
    };
    ModifyRecord(editing_);
    EXPECT_EQ(messages_.texts(), (std::vector<Text>{Rename("doc", "txt"), kAlreadyStored}));
    EXPECT_EQ(AllRecords(db_), (Records{{"doc", "d"}, {"TXT", "theirs"}}));
    EXPECT_EQ(db_.RecordNumber(), 2);

    messages_.shown.clear();
    messages_.whileShown = nullptr;
    extensionBox_.setText("pdf");
    ASSERT_TRUE(other.AppendRecord("P D F", "theirs"));
    AddRecord(editing_);
    EXPECT_EQ(messages_.texts(), std::vector<Text>{kAlreadyStored});
    EXPECT_EQ(db_.RecordCount(), 3);
    EXPECT_EQ(db_.RecordNumber(), 3);
}

// Databases written before keys were compared this way may hold two records
// with one key: both stay, the lookup shows the first, and the commands act
// on it without touching the other.
TEST_F(SameKeyTest, TwoRecordsWithOneKeyFromBeforeStayAndTheFirstIsShown) {
    ASSERT_TRUE(db_.AppendRecord("txt", "first"));
    ASSERT_TRUE(db_.AppendRecord("TXT ", "second"));
    extensionBox_.setText("txt");
    EXPECT_EQ(annotationBox_.value, "first");
    annotationBox_.value = "first, edited";
    ModifyRecord(editing_);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(AllRecords(db_), (Records{{"txt", "first, edited"}, {"TXT ", "second"}}));
    extensionBox_.setText("txt");
    DeleteRecord(editing_);
    EXPECT_EQ(AllRecords(db_), (Records{{"TXT ", "second"}}));
    extensionBox_.setText("t x t");
    EXPECT_EQ(annotationBox_.value, "second");
}

}  // namespace
}  // namespace kavrun::testing
