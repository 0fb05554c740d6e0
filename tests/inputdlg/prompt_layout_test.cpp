/*
 * Checks the prompt measurement and dialog layout in pixels, using a fake dialog geometry.
 * FindAllOccurrences gives the positions of a separator, which MeasurePromptText uses to count
 * lines. MeasurePromptText turns a prompt and a width limit into the prompt's extent.
 * LayoutInputDialog places the prompt, input area, button container and buttons from the client
 * size, and FitDialogToRequest sets that size from a requested content width and height. In the
 * fit tests the controls are read only after LayoutInputDialog has run on the fitted dialog.
 */
#include "inputdlg/prompt_layout.h"

#include <gtest/gtest.h>

#include "exchange/import_texts.h"
#include "inputdlg/fake_dialog.h"
#include "platform/literal.h"

namespace kavrun::testing {
namespace {

TEST(FindAllOccurrences, FindsNonOverlappingPositionsIgnoringCase) {
    // Positions are 1-based: the two CRLFs start at zero-based indexes 1 and 4.
    EXPECT_EQ(FindAllOccurrences("a\r\nb\r\n", "\r\n").positions, (std::vector<long long>{2, 5}));
    // Matches do not overlap: "aaaa" yields 1 and 3, never 2.
    EXPECT_EQ(FindAllOccurrences("aaaa", "aa").positions, (std::vector<long long>{1, 3}));
    EXPECT_EQ(FindAllOccurrences("xAbab", "AB").count, 2);
    EXPECT_EQ(FindAllOccurrences("abc", "").count, 0);
    EXPECT_EQ(FindAllOccurrences("\x81\r\n", "\r\n").count, 0);  // CR is a trail byte there
}

// The cases show 6 pixels a byte and 12 a row. "abc" is 18 wide. 11 bytes are 66 pixels, past a 60
// limit, so the text wraps to two rows with the width capped at 60. A non-positive limit is
// returned as the width, even -5.
TEST(MeasurePromptText, RowsAndWidths) {
    struct Case {
        Text text;
        int limit;
        PromptExtent expected;
    };
    const std::vector<Case> cases = {
        {"", 466, {0, 12}},
        {"", 0, {0, 12}},
        {"abc", 466, {18, 12}},
        {"ab\r\ncd", 466, {12, 24}},
        {"ab\r\n", 466, {12, 24}},
        {"ab\ncdef\r\nx", 466, {12, 24}},  // a bare LF ends the line's measure
        {"ab\x1A"
         "cdef",
         466,
         {12, 12}},
        {Text(10, 'x'), 60, {60, 12}},  // exactly the limit: one row
        {Text(11, 'x'), 60, {60, 24}},  // up to twice: two rows
        {Text(20, 'x'), 60, {60, 24}},
        {Text(21, 'x'), 60, {60, 36}},
        {Text(21, 'x'), 0, {0, 12}},  // no positive limit: one row a line
        {Text(21, 'x'), -5, {-5, 12}},
        {Gbk("请输入文本，或读入文本，编辑完毕后请按下 Ctrl + 回车键返回："), 466, {360, 12}},
        {ImportPrompt(), 466, {466, 60}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MeasurePromptText(c.text, c.limit, true), c.expected) << c.text;
    }
    // Unwrapped, the import prompt's two lines of 94 and 218 bytes give two rows and the longer
    // line's 218*6=1308. At 466 the lines wrap to 2+3 rows (564 and 1308 pixels), which makes the
    // 60 above.
    EXPECT_EQ(MeasurePromptText(ImportPrompt(), 466, false), (PromptExtent{1308, 24}));
}

TEST(LayoutInputDialog, ImportPromptAtTheDesignedWidth) {
    FakeDialogGeometry dialog;
    dialog.prompt = ImportPrompt();
    LayoutInputDialog(dialog);
    EXPECT_EQ(dialog.controls[DialogControl::Prompt], (ControlBox{5, 4, 466, 60}));
    // The input area starts 7 below the prompt's bottom (4+60) and fills down to the button
    // container.
    EXPECT_EQ(dialog.controls[DialogControl::InputArea], (ControlBox{5, 71, 466, 274 - 71}));
    EXPECT_EQ(dialog.controls[DialogControl::ButtonContainer], (ControlBox{5, 274, 466, 34}));
    // Cancel ends at the container's right edge (378+88=466), and Confirm ends 5 to its left
    // (283+90=373).
    EXPECT_EQ(dialog.controls[DialogControl::Cancel], (ControlBox{378, 5, 88, 25}));
    EXPECT_EQ(dialog.controls[DialogControl::Confirm], (ControlBox{283, 5, 90, 25}));
    EXPECT_EQ(dialog.controls[DialogControl::OpenButton], (ControlBox{0, 5, 75, 25}));
    EXPECT_TRUE(dialog.promptVisible);
}

TEST(LayoutInputDialog, EmptyPromptIsHiddenAndTheInputAreaMovesUp) {
    FakeDialogGeometry dialog;
    LayoutInputDialog(dialog);
    EXPECT_FALSE(dialog.promptVisible);
    // With the prompt hidden, the 7-pixel gap is measured from the client top.
    EXPECT_EQ(dialog.controls[DialogControl::InputArea].top, 7);
    EXPECT_EQ(dialog.controls[DialogControl::InputArea].height, 274 - 7);
}

TEST(LayoutInputDialog, TinyClientAreaNeitherLoopsNorGoesNegative) {
    FakeDialogGeometry dialog;
    dialog.prompt = ImportPrompt();
    dialog.client[0] = 4;
    dialog.client[1] = 10;
    LayoutInputDialog(dialog);
    EXPECT_EQ(dialog.controls[DialogControl::Prompt].width, 0);
    // Two lines measured with a zero limit give one 12-pixel row each.
    EXPECT_EQ(dialog.controls[DialogControl::Prompt].height, 24);  // one row a line
    EXPECT_EQ(dialog.controls[DialogControl::InputArea].height, 0);
    EXPECT_EQ(dialog.controls[DialogControl::Confirm].left, -183);  // slides over the others
}

TEST(FitDialogToRequest, InputAreaGetsTheRequestedHeightLessOne) {
    struct Case {
        Text prompt;
        int expectedHeight;
    };
    const int requested = 200;
    // A one-row prompt puts the input top at 4+12+7=23. Hiding it moves the top to 7, and those 16
    // pixels turn requested-1 into requested+15.
    const Case cases[] = {
        {Gbk("请输入文本，或读入文本，编辑完毕后请按下 Ctrl + 回车键返回："), requested - 1},
        {"", requested + 15}};
    for (const Case& c : cases) {
        FakeDialogGeometry dialog;
        dialog.prompt = c.prompt;
        FitDialogToRequest(dialog, 0, requested);
        LayoutInputDialog(dialog);
        EXPECT_EQ(dialog.controls[DialogControl::InputArea].height, c.expectedHeight) << c.prompt;
    }
}

TEST(FitDialogToRequest, ContentWidthSetsTheClientWidth) {
    FakeDialogGeometry dialog;
    dialog.prompt = ImportPrompt();
    FitDialogToRequest(dialog, 300, 0);
    EXPECT_EQ(dialog.clientWidth(), 310);
    // 308 is the default client height, the container's 274+34, so a zero height leaves it as it
    // was.
    EXPECT_EQ(dialog.clientHeight(), 308);
    FitDialogToRequest(dialog, 300, 100);
    // 94 and 218 bytes at 300 pixels: 2 + 5 rows.
    EXPECT_EQ(dialog.clientHeight(), 84 + 100 + 34 + 10);
    FakeDialogGeometry untouched;
    FitDialogToRequest(untouched, 0, 0);
    EXPECT_EQ(untouched.outerWidth(), 484);
    EXPECT_EQ(untouched.outerHeight(), 342);
}

}  // namespace
}  // namespace kavrun::testing
