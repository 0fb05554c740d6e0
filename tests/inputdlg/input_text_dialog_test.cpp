/*
 * Drives the real Qt dialog. A test first queues steps with WhileOpen, then calls Open, which
 * blocks in the modal dialog; timers run the steps inside the dialog's event loop. Each step finds
 * the open dialog and its controls by object name, and the last one ends the dialog with a click,
 * a key or close(). After Open returns, the test checks the outcome, the request and the values
 * the steps captured. Further tests check object names for assistive tools and measure text
 * contrast from rendered pixels on light and dark palettes.
 */
#include "inputdlg/input_text_dialog.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "inputdlg/fake_dialog.h"
#include "inputdlg/input_modes.h"
#include "platform/gbk.h"
#include "platform/literal.h"
#include "platform/system_clock.h"
#include "support/accessible_tree.h"

namespace kavrun::testing {
namespace {

InputTextDialog* OpenDialog() {
    // Skips dialogs that have already requested destruction, so a closed dialog that has not yet
    // been deleted is not returned; the result is nullptr when no dialog is open.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = dynamic_cast<InputTextDialog*>(widget);
            dialog != nullptr && !dialog->destructionRequested()) {
            return dialog;
        }
    }
    return nullptr;
}

template <typename Widget>
Widget* Child(const char* name) {
    InputTextDialog* dialog = OpenDialog();
    // Gives nullptr when no dialog is open or when no child has that name and type.
    return dialog == nullptr ? nullptr : dialog->findChild<Widget*>(QString::fromUtf8(name));
}

class InputTextDialogTest : public ::testing::Test {
  protected:
    // Runs the steps one after another while the dialog waits.
    void WhileOpen(std::vector<std::function<void()>> steps) {
        // Step i fires 50 × (i + 1) ms after this call, so the steps run in order. This must be
        // called before Open, because Open does not return until the dialog closes.
        for (std::size_t i = 0; i < steps.size(); ++i) {
            QTimer::singleShot(50 * static_cast<int>(i + 1), steps[i]);
        }
    }

    // Opens the dialog with the arguments given and keeps its outcome;
    // whether the user confirmed.
    template <typename... Arguments>
    bool Open(Arguments&&... arguments) {
        // request_ is passed in, so a test can read back what the dialog filled in, such as the
        // default prompt and caption.
        outcome_ = OpenInputTextDialog(request_, services_, std::forward<Arguments>(arguments)...);
        return outcome_.confirmed;
    }

    InputTextRequest request_;
    InputTextOutcome outcome_;
    ScriptedMessageBoxes messages_;
    ScriptedFileDialogs files_;
    SystemClock clock_;
    QtEventPump events_;
    // Built from the four members above it, so this member must stay last.
    InputDialogServices services_{messages_, files_, clock_, events_};
};

TEST_F(InputTextDialogTest, ConfirmWithoutEditingGivesTheInitialText) {
    bool modal = false;
    WhileOpen({[&] {
        // Checked from inside the step, while the dialog is still running.
        modal = QApplication::activeModalWidget() == OpenDialog();
        QTest::mouseClick(Child<QPushButton>("按钮确认"), Qt::LeftButton);
    }});
    EXPECT_TRUE(Open("line 1\r\nline 2"));
    EXPECT_TRUE(modal);
    EXPECT_EQ(outcome_.text, "line 1\r\nline 2");
    EXPECT_EQ(request_.prompt, DefaultInputPrompt());
    EXPECT_EQ(request_.caption, DefaultInputCaption());
    // Once Open returns, no dialog remains that has not requested destruction.
    EXPECT_EQ(OpenDialog(), nullptr);
}

// The offscreen platform draws a frame, as a window manager does: 484 x 342 is
// the size outside it.
TEST_F(InputTextDialogTest, TheDialogIs484By342OutsideAndCentred) {
    QRect frame;
    QRect area;
    WhileOpen({[&] {
        frame = OpenDialog()->frameGeometry();
        area = OpenDialog()->screen()->availableGeometry();
        QTest::mouseClick(Child<QPushButton>("按钮取消"), Qt::LeftButton);
    }});
    Open();
    EXPECT_EQ(frame.size(), QSize(484, 342));
    // Centred within the available area; for example, on an area of 1920 × 1080 at the origin, the
    // top left is at (718, 369).
    EXPECT_EQ(frame.topLeft(),
              area.topLeft() + QPoint((area.width() - 484) / 2, (area.height() - 342) / 2));
}

// A screen reader finds a name on every control that takes the focus, the
// prompt and the input area included, in both modes of the open button.
TEST_F(InputTextDialogTest, EveryControlHasANameForAssistiveTools) {
    for (const bool filePick : {false, true}) {
        std::vector<AccessibleControl> tree;
        WhileOpen({[&] {
            tree = AccessibleTree(OpenDialog());
            QTest::mouseClick(Child<QPushButton>("按钮取消"), Qt::LeftButton);
        }});
        // The last argument turns file-pick mode on or off, as in
        // FilePickModePicksNamesAndHidesSaveAs.
        Open("", std::nullopt, std::nullopt, 0, true, filePick);
        int focusable = 0;
        for (const AccessibleControl& control : tree) {
            if (control.focusable) {
                ++focusable;
                EXPECT_TRUE(IsSpeakable(control.name))
                    << control.objectName.toStdString() << " (" << control.className.toStdString()
                    << ") is named \"" << control.name.toStdString() << "\"";
            }
        }
        EXPECT_GE(focusable, 6);  // the prompt, the input area, four buttons
        // Returns "(missing)" for an object name not found in the tree, so the comparisons below
        // fail with a readable value.
        const auto named = [&](const char* objectName) {
            for (const AccessibleControl& control : tree) {
                if (control.objectName == QString::fromUtf8(objectName)) {
                    return control.name;
                }
            }
            return QStringLiteral("(missing)");
        };
        EXPECT_EQ(named("编辑框提示"), QString::fromUtf8("提示"));
        EXPECT_EQ(named("编辑框输入区"), QString::fromUtf8("输入区"));
        EXPECT_EQ(named("按钮确认"), QString::fromUtf8("确认"));
        EXPECT_EQ(named("按钮打开文件"), QString::fromUtf8(filePick ? "选择" : "打开"));
    }
}

// WCAG's relative luminance and contrast ratio.
double Luminance(QRgb pixel) {
    // Linearises one sRGB channel: below the 0.03928 threshold the curve is linear, above it a
    // power of 2.4.
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) +
           0.0722 * channel(qBlue(pixel));
}

// Symmetric in its arguments and ranges from 1 (same colour) to 21: white on black gives (1 +
// 0.05) / (0 + 0.05) = 21.
double Contrast(QRgb a, QRgb b) {
    const double one = Luminance(a);
    const double other = Luminance(b);
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

struct Drawn {
    QRgb background = 0;  // the area's commonest colour
    QRgb ink = 0;         // its pixel of the greatest contrast to that
};

// Counts every pixel in the inclusive rectangle with alpha forced to opaque, so the same colour at
// different alpha counts once. On a tie, max_element keeps the first largest count, which is the
// colour with the smallest QRgb value.
Drawn DrawnColours(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y) | 0xFF000000u];
        }
    }
    Drawn drawn;
    drawn.background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                           return a.second < b.second;
                       })->first;
    // Starting from the background means an area of a single colour gives a contrast of 1 and
    // fails the 4.5 check.
    drawn.ink = drawn.background;
    for (const auto& [colour, count] : counts) {
        if (Contrast(colour, drawn.background) > Contrast(drawn.ink, drawn.background)) {
            drawn.ink = colour;
        }
    }
    return drawn;
}

// A dark desktop's palette, as dark themes set it.
QPalette DarkPalette() {
    QPalette dark(QColor(0x35, 0x35, 0x35));  // buttons and windows
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// Where the dialog draws text (the prompt, the input area, a button), the
// text stands out from its background by more than 4.5:1, on a light desktop
// (black prompt on grey, as designed), on a dark one, and on one that turns
// dark while the dialog is open.
TEST_F(InputTextDialogTest, ItsTextIsReadableOnLightAndDarkDesktops) {
    struct Case {
        const char* name;
        bool darkAtOpen;
        bool darkWhileOpen;
    };
    // The desktop palette is saved so that each case can start from it and it can be restored
    // after each Open.
    const QPalette desktop = QApplication::palette();
    for (const Case& c : {Case{"light", false, false}, Case{"dark", true, false},
                          Case{"turning dark", false, true}}) {
        QApplication::setPalette(c.darkAtOpen ? DarkPalette() : desktop);
        std::map<std::string, Drawn> drawn;
        // The first step may darken the palette while the dialog is open; the second step, 50 ms
        // later, renders the dialog and samples it.
        WhileOpen({[&] {
                       if (c.darkWhileOpen) {
                           QApplication::setPalette(DarkPalette());
                       }
                   },
                   [&] {
                       InputTextDialog* dialog = OpenDialog();
                       const QImage image = dialog->grab().toImage();
                       for (const char* name : {"编辑框提示", "编辑框输入区", "按钮确认"}) {
                           auto* control = dialog->findChild<QWidget*>(QString::fromUtf8(name));
                           // mapTo gives the control's place in the dialog's own coordinates,
                           // which the grabbed image uses; the 2-pixel inset leaves out the
                           // control's edges.
                           const QRect area(control->mapTo(dialog, QPoint(0, 0)), control->size());
                           drawn[name] = DrawnColours(image, area.adjusted(2, 2, -2, -2));
                       }
                       QTest::mouseClick(Child<QPushButton>("按钮取消"), Qt::LeftButton);
                   }});
        Open("some text");
        QApplication::setPalette(desktop);
        // Fails here if the sampling step never ran.
        ASSERT_EQ(drawn.size(), 3u) << c.name;
        for (const auto& [control, colours] : drawn) {
            EXPECT_GT(Contrast(colours.ink, colours.background), 4.5)
                << c.name << ": " << control << " draws " << std::hex << colours.ink << " on "
                << colours.background;
        }
        if (!c.darkAtOpen && !c.darkWhileOpen) {
            // Alpha is masked off, so only the colour is compared with black.
            EXPECT_EQ(drawn["编辑框提示"].ink & 0xFFFFFFu, 0u) << "the prompt is black";
        }
    }
}

TEST_F(InputTextDialogTest, CancelAfterEditingAsksNothing) {
    WhileOpen({[] { QTest::keyClicks(Child<QPlainTextEdit>("编辑框输入区"), "more"); },
               [] { QTest::mouseClick(Child<QPushButton>("按钮取消"), Qt::LeftButton); }});
    EXPECT_FALSE(Open("start"));
    EXPECT_EQ(outcome_.text, "");
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(InputTextDialogTest, ClosingAfterEditingAsksAndNoKeepsTheDialog) {
    // Escape asks and gets No, which keeps the dialog open with its text; close() asks again and
    // gets Yes, so two questions are shown.
    messages_.answers = {MessageAnswer::No, MessageAnswer::Yes};
    Text textAfterNo;
    WhileOpen({[] { QTest::keyClicks(Child<QPlainTextEdit>("编辑框输入区"), "edit"); },
               [] { QTest::keyClick(Child<QPlainTextEdit>("编辑框输入区"), Qt::Key_Escape); },
               [&] {
                   ASSERT_NE(OpenDialog(), nullptr);
                   textAfterNo = OpenDialog()->inputText();
                   OpenDialog()->close();
               }});
    EXPECT_FALSE(Open(""));
    EXPECT_EQ(textAfterNo, "edit");
    EXPECT_EQ(messages_.shown.size(), 2u);
    EXPECT_EQ(outcome_.text, "");
}

TEST_F(InputTextDialogTest, CtrlEnterConfirmsWithoutAddingALineBreak) {
    WhileOpen({[] {
        auto* input = Child<QPlainTextEdit>("编辑框输入区");
        QTest::keyClicks(input, "abc");
        QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
    }});
    // The second argument is an empty Text rather than std::nullopt, so the prompt stays empty
    // instead of taking the default.
    EXPECT_TRUE(Open("", Text(), Gbk("标题")));
    EXPECT_EQ(outcome_.text, "abc");
    EXPECT_EQ(request_.prompt, "");  // given empty, stays empty
}

TEST_F(InputTextDialogTest, EnterInAReadOnlyAreaConfirms) {
    // In a read-only area, plain Return confirms and leaves the text as it was.
    WhileOpen({[] { QTest::keyClick(Child<QPlainTextEdit>("编辑框输入区"), Qt::Key_Return); }});
    EXPECT_TRUE(Open("fixed", std::nullopt, std::nullopt, ReadOnlyMode));
    EXPECT_EQ(outcome_.text, "fixed");
}

TEST_F(InputTextDialogTest, FilePickModePicksNamesAndHidesSaveAs) {
    files_.multiAnswer = std::vector<Text>{"/tmp/a.txt", "/tmp/b.txt"};
    QString openCaption;
    bool saveShown = true;
    WhileOpen({[&] {
                   openCaption = Child<QPushButton>("按钮打开文件")->text();
                   saveShown = Child<QPushButton>("按钮另存文件")->isVisible();
                   QTest::mouseClick(Child<QPushButton>("按钮打开文件"), Qt::LeftButton);
                   // In file-pick mode Ctrl+S runs no dialog, which is checked after Open returns.
                   QTest::keyClick(Child<QPlainTextEdit>("编辑框输入区"), Qt::Key_S,
                                   Qt::ControlModifier);
               },
               [] { QTest::mouseClick(Child<QPushButton>("按钮确认"), Qt::LeftButton); }});
    EXPECT_TRUE(Open("", std::nullopt, std::nullopt, 0, true, true));
    EXPECT_EQ(openCaption, QString::fromUtf8("选择(&X)..."));
    EXPECT_FALSE(saveShown);
    EXPECT_TRUE(files_.commonRuns.empty());  // Ctrl+S did nothing
    EXPECT_EQ(outcome_.text, "/tmp/a.txt\r\n/tmp/b.txt");
}

TEST_F(InputTextDialogTest, EmptyPromptHidesThePromptBox) {
    int inputTop = -1;
    bool promptShown = true;
    WhileOpen({[&] {
        inputTop = Child<QPlainTextEdit>("编辑框输入区")->geometry().top();
        promptShown = Child<QTextEdit>("编辑框提示")->isVisible();
        QTest::mouseClick(Child<QPushButton>("按钮取消"), Qt::LeftButton);
    }});
    Open("", Text());
    // With the prompt hidden, the input area moves up to a top of 7.
    EXPECT_EQ(inputTop, 7);
    EXPECT_FALSE(promptShown);
}

TEST_F(InputTextDialogTest, PasswordModeHidesTheCharacters) {
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    WhileOpen({[&] {
        // Password mode uses a separate QLineEdit, with its own object name, in place of the plain
        // text edit.
        auto* password = Child<QLineEdit>("编辑框输入区密码");
        echo = password->echoMode();
        QTest::keyClicks(password, "secret");
        QTest::mouseClick(Child<QPushButton>("按钮确认"), Qt::LeftButton);
    }});
    EXPECT_TRUE(Open("", std::nullopt, std::nullopt, PasswordMode));
    EXPECT_EQ(echo, QLineEdit::Password);
    EXPECT_EQ(outcome_.text, "secret");
}

TEST_F(InputTextDialogTest, IntegerModeTakesOnlyDigitsAndMinus) {
    WhileOpen({[] {
        // Letters and the dot are dropped as they are typed, so "-1a2.3" ends as "-123".
        QTest::keyClicks(Child<QPlainTextEdit>("编辑框输入区"), "-1a2.3");
        QTest::mouseClick(Child<QPushButton>("按钮确认"), Qt::LeftButton);
    }});
    EXPECT_TRUE(Open("", std::nullopt, std::nullopt, IntegerTextMode));
    EXPECT_EQ(outcome_.text, "-123");
}

}  // namespace
}  // namespace kavrun::testing
