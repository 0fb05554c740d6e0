/*
 * Checks ExportRecords against the store fixture, scripted message boxes and a fake clipboard.
 * Each export first asks a yes/no/cancel question. Yes places the readable form on the clipboard:
 * extension and note on their own lines, records separated by a blank line, with CRLF line ends.
 * No places the exchange form: ",,," between extension and note and ";;;" between records. After
 * either, an information box follows, or a warning if the clipboard did not take the text.
 */
#include "window/export_handler.h"

#include <gtest/gtest.h>

#include "platform/literal.h"
#include "store/store_fixture.h"
#include "support/fakes.h"

namespace kavrun::testing {
namespace {

class ExportHandlerTest : public StoreTest {
  protected:
    ScriptedMessageBoxes messages_;
    FakeClipboard clipboard_;
    // Declared after messages_ and clipboard_ so both exist when it takes them; db_ comes from
    // StoreTest, which is built first.
    ExportContext context_{db_, messages_, clipboard_};
    const Text question_ =
        Gbk("导出可读性好但不能再次导入的（是）还是可读性差但是允许再次导入的（否）？"
            "或者放弃本次操作（取消）？");
    const Text done_ = Gbk("记录已复制到剪辑板，您可以粘贴到任何地方或自行保存为文本文件！");
};

TEST_F(ExportHandlerTest, YesCopiesTheReadableFormNoTheExchangeForm) {
    Append({"a", "b", "c"});
    db_.GoTo(2);
    // Yes answers the first question, Ok closes its information box, and No answers the second
    // question, so four boxes are shown in all.
    messages_.answers = {MessageAnswer::Yes, MessageAnswer::Ok, MessageAnswer::No};
    ExportRecords(context_);
    ExportRecords(context_);
    EXPECT_EQ(clipboard_.placed,
              (std::vector<Text>{"a\r\nnote of a\r\n\r\nb\r\nnote of b\r\n\r\nc\r\nnote of c",
                                 "a,,,note of a;;;b,,,note of b;;;c,,,note of c"}));
    // GoTo(2) before exporting shows that reading every record leaves the current record where it
    // was.
    EXPECT_EQ(db_.RecordNumber(), 2);
    ASSERT_EQ(messages_.shown.size(), 4u);
    EXPECT_EQ(messages_.shown[0].kind, MessageKind::YesNoCancel);
    EXPECT_EQ(messages_.shown[0].message, question_);
    EXPECT_EQ(messages_.shown[1].kind, MessageKind::Information);
    EXPECT_EQ(messages_.shown[1].message, done_);
}

TEST_F(ExportHandlerTest, CancelOrClosingCopiesNothing) {
    Append({"a"});
    ExportRecords(context_);  // closing the box answers Cancel
    // The first call ran with no answer scripted and this one cancels outright; both must leave
    // the clipboard untouched.
    messages_.answers = {MessageAnswer::Cancel};
    ExportRecords(context_);
    EXPECT_TRUE(clipboard_.placed.empty());
    // Only the two questions were shown: no information box follows an export that was not made.
    EXPECT_EQ(messages_.shown.size(), 2u);
}

TEST_F(ExportHandlerTest, EmptyDatabaseEmptiesTheClipboardText) {
    messages_.answers = {MessageAnswer::No};
    ExportRecords(context_);
    // An empty store still places one text, the empty one, and is still reported as done.
    EXPECT_EQ(clipboard_.placed, std::vector<Text>{""});
    EXPECT_EQ(messages_.shown.back().message, done_);
}

TEST_F(ExportHandlerTest, AClipboardThatDidNotTakeTheTextIsAWarning) {
    Append({"a"});
    clipboard_.works = false;
    messages_.answers = {MessageAnswer::No};
    ExportRecords(context_);
    ASSERT_EQ(messages_.shown.size(), 2u);
    EXPECT_EQ(messages_.shown[1].kind, MessageKind::Warning);
    EXPECT_NE(messages_.shown[1].message, done_);
}

}  // namespace
}  // namespace kavrun::testing
