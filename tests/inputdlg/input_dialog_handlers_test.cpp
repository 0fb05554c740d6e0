/*
 * Tests the dialog's handler functions with no window. Each test stages the request, the fake
 * view's fields and the scripted answers, calls one handler with context_, and then checks what
 * the handler wrote to the view, the outcome, the file dialogs and the message boxes. The loading
 * and saving tests use real files in a temporary folder, including a FIFO, a device, a folder and
 * a sparse file. A last test covers input-mode character filtering and value normalisation without
 * the fixture.
 */
#include "inputdlg/input_dialog_handlers.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "inputdlg/fake_dialog.h"
#include "inputdlg/input_modes.h"
#include "platform/literal.h"
#include "support/temp_dir.h"

namespace kavrun::testing {
namespace {

// Reads the whole file in binary, so "\r\n" comes back as written; a file that cannot be opened
// gives an empty string.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class InputDialogHandlersTest : public DialogHandlersTest {
  protected:
    // Sets outcome_.confirmed to true before applying the request, so a test can see
    // ApplyInputRequest clear it. Fields that this helper does not set, such as inputMode, keep
    // whatever the test gave them beforehand.
    void Request(const Text& initialText, bool filePickMode = false) {
        request_.initialText = initialText;
        request_.prompt = "prompt";
        request_.caption = "caption";
        request_.filePickMode = filePickMode;
        request_.visible = true;
        outcome_.confirmed = true;
        ApplyInputRequest(context_);
    }
    Text PathOf(const char* name) const { return (dir_ / name).string(); }
};

TEST_F(InputDialogHandlersTest, ApplyFillsTheControlsAndClearsTheConfirmation) {
    // These are set before Request because Request leaves them untouched.
    request_.inputMode = ReadOnlyMode;
    request_.inputAreaHeight = 100;
    // A parent that is always on top makes the dialog always on top as well (onTop is checked
    // below).
    view_.parentOnTop = true;
    Request("start");
    EXPECT_EQ(view_.input, "start");
    EXPECT_EQ(view_.title, "caption");
    EXPECT_EQ(view_.layout.prompt, "prompt");
    EXPECT_EQ(view_.mode, ReadOnlyMode);
    EXPECT_EQ(view_.openCaption, Gbk("打开(&D)..."));
    EXPECT_EQ(view_.openTag, "1");
    EXPECT_TRUE(view_.saveVisible);
    EXPECT_FALSE(outcome_.confirmed);
    EXPECT_TRUE(view_.visible);
    EXPECT_TRUE(view_.onTop);
    // The client height follows the requested input area height: 100 gives 12 + 100 + 34 + 10 =
    // 156.
    EXPECT_EQ(view_.layout.clientHeight(), 12 + 100 + 34 + 10);

    // Applying a second request to the same context switches the open button to file-pick mode: a
    // different caption, tag "0", and the Save button hidden.
    Request("", true);
    EXPECT_EQ(view_.openCaption, Gbk("选择(&X)..."));
    EXPECT_EQ(view_.openTag, "0");
    EXPECT_FALSE(view_.saveVisible);
}

TEST_F(InputDialogHandlersTest, ConfirmStoresTheTextCancelStoresNothing) {
    Request("start");
    view_.input = "edited";
    // The confirm step only marks the outcome and requests destruction; StoreInputResult then
    // copies the view's text into the outcome.
    ConfirmInput(context_);
    StoreInputResult(context_);
    EXPECT_TRUE(outcome_.confirmed);
    EXPECT_EQ(outcome_.text, "edited");
    EXPECT_EQ(view_.destructionRequests, 1);

    Request("start");
    view_.input = "edited";
    // Cancelling stores an empty text and no confirmation, and asks nothing even though the text
    // was edited.
    CancelInput(context_);
    StoreInputResult(context_);
    EXPECT_FALSE(outcome_.confirmed);
    EXPECT_EQ(outcome_.text, "");
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(InputDialogHandlersTest, CloseAsksOnlyWhenTheTextChanged) {
    Request("start");
    // The text is unchanged, so closing is allowed without any question.
    EXPECT_TRUE(AskBeforeClose(context_));
    view_.input = "start!";
    // Answers are used in order: No keeps the dialog open (false) and Yes lets it close (true).
    messages_.answers = {MessageAnswer::No, MessageAnswer::Yes};
    EXPECT_FALSE(AskBeforeClose(context_));
    EXPECT_TRUE(AskBeforeClose(context_));
    EXPECT_EQ(messages_.texts(),
              (std::vector<Text>(2, Gbk("您已经对文档做了修改，请问真的要放弃吗？"))));
    EXPECT_EQ(messages_.shown[0].kind, MessageKind::YesNo);
    // The comparison is made against the initial text, not a changed flag, so undoing the edit
    // stops the question; the message count stays at 2.
    view_.input = "start";  // edited back
    EXPECT_TRUE(AskBeforeClose(context_));
    EXPECT_EQ(messages_.shown.size(), 2u);
}

TEST_F(InputDialogHandlersTest, ShortcutsActOnlyWithCtrlAlone) {
    Request("text");
    // Ctrl together with Shift or Alt, and key 13 with no modifier, all do nothing.
    HandleInputShortcut(context_, 'A', ShortcutCtrl | ShortcutShift);
    HandleInputShortcut(context_, 'A', ShortcutCtrl | ShortcutAlt);
    HandleInputShortcut(context_, 13, 0);
    EXPECT_EQ(view_.selectedAll, "");
    EXPECT_FALSE(outcome_.confirmed);
    HandleInputShortcut(context_, 'A', ShortcutCtrl);
    EXPECT_EQ(view_.selectedAll, "text");
    // Ctrl+O runs an Open dialog; commonAnswer is unset, so it counts as cancelled and nothing is
    // loaded.
    HandleInputShortcut(context_, 'O', ShortcutCtrl);
    EXPECT_EQ(files_.commonRuns.size(), 1u);
    HandleInputShortcut(context_, 'S', ShortcutCtrl);
    EXPECT_EQ(files_.commonRuns.size(), 2u);
    EXPECT_EQ(files_.commonRuns[1].first, FileDialogKind::Save);
    // Key 13 with Ctrl alone confirms.
    HandleInputShortcut(context_, 13, ShortcutCtrl);
    EXPECT_TRUE(outcome_.confirmed);
}

TEST_F(InputDialogHandlersTest, LoadingReadsGbkUpToZeroOrUtf8) {
    struct Case {
        std::string bytes;
        Text shown;
    };
    // The first case stops at the zero byte; the others show that GBK is kept, UTF-8 is converted
    // to GBK, a byte order mark is dropped, and line breaks are kept.
    const Case cases[] = {
        {std::string("ab\0cd", 5), "ab"},
        {"\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4"},          // GBK as it is
        {"\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},  // UTF-8 "中文"
        {"\xEF\xBB\xBFplain", "plain"},                    // UTF-8 byte order mark
        {"ascii only\r\n", "ascii only\r\n"},
    };
    Request("old");
    for (const Case& c : cases) {
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before they are loaded.
        std::ofstream(dir_ / "in.txt", std::ios::binary) << c.bytes;
        files_.commonAnswer = PathOf("in.txt");
        LoadTextFileIntoInput(context_);
        // Each load replaces the whole input, since the expected text matches exactly with nothing
        // from the previous case left over.
        EXPECT_EQ(view_.input, c.shown) << c.bytes;
    }
    EXPECT_EQ(files_.commonRuns.back(), std::make_pair(FileDialogKind::Open, Gbk("读入文本：")));
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(InputDialogHandlersTest, AFileThatCannotBeReadKeepsTheText) {
    Request("kept");
    files_.commonAnswer = PathOf("missing.txt");
    LoadTextFileIntoInput(context_);
    EXPECT_EQ(view_.input, "kept");
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].kind, MessageKind::Warning);
    // A cancelled dialog returns no path: no read, no warning, and the text is unchanged.
    files_.commonAnswer.reset();  // cancelled: nothing at all
    LoadTextFileIntoInput(context_);
    EXPECT_EQ(view_.input, "kept");
    EXPECT_EQ(messages_.shown.size(), 1u);
}

TEST_F(InputDialogHandlersTest, APipeADeviceAFolderOrAHugeFileKeepsTheTextAndWarns) {
    // With no writer, a plain open for reading would block, so this case also requires the handler
    // to refuse the FIFO without opening it for reading.
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);  // nobody writes to it
    std::filesystem::create_directory(dir_ / "folder");
    { std::ofstream sparse(dir_ / "huge.txt", std::ios::binary); }
    // resize_file makes a sparse file whose size is above the limit named in its warning, without
    // writing any data.
    std::filesystem::resize_file(dir_ / "huge.txt", 10ULL << 30);  // 10 GB, no room taken
    struct Case {
        Text path;
        Text warning;
    };
    // The FIFO, the device and the folder share one warning; the oversized file and the missing
    // file each have their own.
    const Case cases[] = {
        {PathOf("pipe"), Gbk("读入失败！这不是普通文件：")},
        {"/dev/zero", Gbk("读入失败！这不是普通文件：")},
        {PathOf("folder"), Gbk("读入失败！这不是普通文件：")},
        {PathOf("huge.txt"), Gbk("读入失败！文件超过 64 MB：")},
        {PathOf("missing.txt"), Gbk("读入失败！")},
    };
    Request("kept");
    for (const Case& c : cases) {
        // Clearing here makes each case's count of one warning its own.
        messages_.shown.clear();
        files_.commonAnswer = c.path;
        LoadTextFileIntoInput(context_);
        EXPECT_EQ(view_.input, "kept") << c.path;
        ASSERT_EQ(messages_.shown.size(), 1u) << c.path;
        EXPECT_EQ(messages_.shown[0].kind, MessageKind::Warning);
        // The warning text is followed by "\r\n" and then the path that was chosen.
        EXPECT_EQ(messages_.shown[0].message, c.warning + "\r\n" + c.path);
    }
}

TEST_F(InputDialogHandlersTest, ChosenFileNamesGoOnePerLine) {
    Request("");
    files_.multiAnswer = std::vector<Text>{"/a", "/b", "/c"};
    AppendChosenFileNames(context_);
    // Names are joined with "\r\n" and no leading break when the input was empty; otherwise they
    // are appended after a "\r\n".
    EXPECT_EQ(view_.input, "/a\r\n/b\r\n/c");
    EXPECT_EQ(files_.multiRuns.back(), Gbk("请选择文件名（允许多个连选）："));
    view_.input = "x";
    files_.multiAnswer = std::vector<Text>{"/d"};
    AppendChosenFileNames(context_);
    EXPECT_EQ(view_.input, "x\r\n/d");
    // 2000 names of 40 bytes each make 80000 bytes, over the limit, so the input stays unchanged.
    files_.multiAnswer = std::vector<Text>(2000, Text(40, 'p'));  // more than 61440 bytes
    AppendChosenFileNames(context_);
    EXPECT_EQ(view_.input, "x\r\n/d");
}

TEST_F(InputDialogHandlersTest, OpenButtonFollowsItsTag) {
    // In file-pick mode the tag is "0": the main action picks names with the multi-file dialog,
    // and the alternate action runs a single Open dialog.
    Request("", true);  // file-pick mode: left click picks, right click loads
    files_.multiAnswer = std::vector<Text>{"/picked"};
    OpenButtonAction(context_);
    EXPECT_EQ(view_.input, "/picked");
    OpenButtonAlternate(context_);
    EXPECT_EQ(files_.commonRuns.back(), std::make_pair(FileDialogKind::Open, Gbk("选择文件名：")));
    // Save-as while its button is hidden runs no dialog, so the count of common runs stays at 1.
    SaveInputAs(context_);  // hidden Save-as does nothing
    EXPECT_EQ(files_.commonRuns.size(), 1u);
}

TEST_F(InputDialogHandlersTest, SaveWritesGbkAndSaysHowItWent) {
    Request("");
    // The text is written byte for byte, GBK and "\r\n" included.
    view_.input = "\xD6\xD0\r\nline";
    files_.commonAnswer = PathOf("out.txt");
    SaveInputAs(context_);
    EXPECT_EQ(ReadBytes(dir_ / "out.txt"), "\xD6\xD0\r\nline");
    view_.input = "";
    // An empty text still writes the file, truncating it to zero bytes, and reports success.
    SaveInputAs(context_);
    EXPECT_EQ(ReadBytes(dir_ / "out.txt"), "");
    // A path in a folder that does not exist makes the write fail; the three messages arrive in
    // call order.
    files_.commonAnswer = PathOf("no such folder/out.txt");
    SaveInputAs(context_);
    EXPECT_EQ(messages_.texts(),
              (std::vector<Text>{Gbk("写出成功！"), Gbk("写出成功！"), Gbk("写出失败！")}));
    EXPECT_EQ(files_.commonRuns.back().second, Gbk("另存编辑框中的文本数据到文件："));
}

TEST(InputModes, TypedValuesAreFilteredAndNormalised) {
    // Integer text allows a minus sign but not a dot; decimal text allows the dot; byte mode
    // refuses a minus; double mode refuses an exponent letter; editing mode allows any character.
    EXPECT_TRUE(AllowedInInputMode(IntegerTextMode, U'-'));
    EXPECT_FALSE(AllowedInInputMode(IntegerTextMode, U'.'));
    EXPECT_TRUE(AllowedInInputMode(DecimalTextMode, U'.'));
    EXPECT_FALSE(AllowedInInputMode(ByteMode, U'-'));
    EXPECT_FALSE(AllowedInInputMode(DoubleMode, U'e'));
    EXPECT_TRUE(AllowedInInputMode(EditingMode, U'中'));
    // Values are clamped to the type's range (300 becomes 255, -40000 becomes -32768) and integers
    // lose their fraction. A zero integer comes back as an empty string, and a date gets zero
    // padding and a midnight time.
    EXPECT_EQ(NormaliseTypedValue(ByteMode, "300"), "255");
    EXPECT_EQ(NormaliseTypedValue(ShortMode, "-40000"), "-32768");
    EXPECT_EQ(NormaliseTypedValue(IntMode, "12.9"), "12");
    EXPECT_EQ(NormaliseTypedValue(IntMode, "0"), "");
    EXPECT_EQ(NormaliseTypedValue(DoubleMode, "-1.5"), "-1.5");
    EXPECT_EQ(NormaliseTypedValue(DateTimeMode, "2026-1-2"), "2026-01-02 00:00:00");
}

}  // namespace
}  // namespace kavrun::testing
