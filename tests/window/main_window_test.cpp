/*
 * Exercises the running main window through the ApplicationTest fixture. It checks the designed
 * names, captions and geometry of the controls, the help text, and the title that reports the
 * annotation's length. It also checks a lookup on every keystroke, the byte limit on user typing,
 * the hidden import-settings panel, accessibility names and roles, the import dialog, the
 * encyclopedia lookup against a local HTTP server, and shutdown. Controls are found by their
 * design names used as object names. Most checks read state back through app_'s views of the
 * window, the boxes and the database, with texts compared as GBK through Gbk or gbk::fromUnicode.
 */
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gbk.h"
#include "platform/literal.h"
#include "platform/qt/link_label_widget.h"
#include "product/product_texts.h"
#include "support/accessible_tree.h"
#include "support/application_fixture.h"
#include "support/fakes.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "window/application.h"

namespace kavrun::testing {
namespace {

using MainWindowTest = ApplicationTest;

TEST_F(MainWindowTest, ControlsAreThereAsDesigned) {
    struct Control {
        const char* name;
        const char* caption;
        QRect place;
    };
    // Each row gives the object name, the caption with its & accelerator, and the geometry
    // relative to the parent.
    const Control buttons[] = {
        {"按钮添加", "添加(&T)", {6, 8, 64, 24}},
        {"按钮修改", "修改(&X)", {78, 8, 64, 24}},
        {"按钮删除", "删除(&S)", {150, 8, 64, 24}},
        {"按钮导入", "导入(&R)", {222, 8, 64, 24}},
        {"按钮导出", "导出(&C)", {294, 8, 64, 24}},
        {"按钮清空", "清空(&Q)", {366, 8, 64, 24}},
        {"按钮记录总数", "记录总数", {438, 8, 64, 24}},
        {"按钮百科", "问问百科？", {368, 40, 134, 24}},
        {"按钮关闭", "×", {208, 0, 16, 16}},
    };
    for (const Control& c : buttons) {
        auto* button = Find<QPushButton>(c.name);
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(button->geometry(), c.place) << c.name;
    }
    const Control radios[] = {
        {"单选框保留", "保留原数据", {8, 48, 80, 24}},
        {"单选框覆盖", "覆盖原数据", {136, 48, 80, 24}},
        {"单选框自动", "自动判断", {8, 80, 80, 24}},
        {"单选框手动", "手动审查", {136, 80, 80, 24}},
    };
    for (const Control& c : radios) {
        auto* radio = Find<QRadioButton>(c.name);
        ASSERT_NE(radio, nullptr) << c.name;
        EXPECT_EQ(radio->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(radio->geometry(), c.place);
        // Only the automatic radio button may start checked.
        EXPECT_EQ(radio->isChecked(), std::string(c.name) == "单选框自动") << c.name;
    }
    auto* link = Find<LinkLabelWidget>("超级链接框网页版百科");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QString::fromUtf8("网页版百科(&W)..."));
    EXPECT_EQ(link->geometry(), QRect(3, 40, 109, 24));
    EXPECT_EQ(link->focusPolicy(), Qt::NoFocus);
    // The link starts with no address until an encyclopedia lookup supplies one.
    EXPECT_EQ(link->address(), "");
    EXPECT_EQ(Find<QLineEdit>("编辑框扩展名")->geometry(), QRect(150, 40, 208, 24));
    auto* panel = Find<QGroupBox>("分组框导入");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(25, 99, 232, 112));
    // The import-settings panel starts hidden.
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(Find<QLabel>("标签2")->text(),
              QString::fromUtf8("当将导入的数据与已有数据出现重复时："));
    // Outside, once the frame is known (the offscreen platform draws one).
    QWidget& window = app_.window();
    // 517 by 343 is the outer frame size, which the offscreen platform reports only once the frame
    // exists, hence the wait. The following check shows that the client size differs from it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().size() == QSize(517, 343); }))
        << window.frameGeometry().width() << " x " << window.frameGeometry().height();
    EXPECT_NE(window.size(), QSize(517, 343));
}

TEST_F(MainWindowTest, StartShowsTheHelpAndItsLengthInTheTitle) {
    EXPECT_TRUE(app_.window().isVisible());
    EXPECT_EQ(app_.annotationBox().text(), HelpText());
    // The title is derived from the byte length of the help text. The next check confirms that the
    // Qt title, converted to GBK, says the same.
    EXPECT_EQ(app_.windowView().title(), AnnotationLengthTitle(text::length(HelpText())));
    EXPECT_EQ(gbk::fromUnicode(app_.window().windowTitle()), app_.windowView().title());
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(MainWindowTest, ResizingFitsTheAnnotationBox) {
    auto* annotation = Find<QPlainTextEdit>("编辑框注释");
    QWidget& window = app_.window();
    // The frame is the outer size minus the client size, so subtracting it makes the outer size
    // exactly 400 by 300.
    const QSize frame = window.frameGeometry().size() - window.size();
    window.resize(QSize(400, 300) - frame);
    // Worked: at outer 400 by 300 the box is 376 by 185, and at 517 by 343 it is 493 by 228. The
    // box thus grows by the same 117 and 43 as the window.
    EXPECT_EQ(annotation->geometry(), QRect(8, 72, 376, 185));
    window.resize(QSize(517, 343) - frame);
    EXPECT_EQ(annotation->geometry(), QRect(8, 72, 493, 228));
}

TEST_F(MainWindowTest, TypingLooksUpEveryKeystroke) {
    ASSERT_TRUE(app_.database().AppendRecord("do", "stored do"));
    auto* extension = Find<QLineEdit>("编辑框扩展名");
    // Two keystrokes give do, which has a stored record.
    QTest::keyClicks(extension, "do");
    EXPECT_EQ(app_.annotationBox().text(), "stored do");
    // After the third key no record exists for doc, so the box shows the built fallback text, and
    // the title measures that text.
    QTest::keyClick(extension, Qt::Key_C);
    const Text expected =
        Gbk("暂时未收录该扩展名。下面是系统注册表中关于该扩展名的描述：\r\n\r\nWord 文档");
    EXPECT_EQ(app_.annotationBox().text(), expected);
    EXPECT_EQ(app_.windowView().title(), AnnotationLengthTitle(text::length(expected)));
    // Backspace returns to do and its stored record, so deletions trigger a lookup as well.
    QTest::keyClick(extension, Qt::Key_Backspace);
    EXPECT_EQ(app_.annotationBox().text(), "stored do");
}

TEST_F(MainWindowTest, ChineseFromAnInputMethodIsLookedUpAsGbk) {
    ASSERT_TRUE(app_.database().AppendRecord("\xD6\xD0\xCE\xC4", "stored"));  // "中文" in GBK
    auto* extension = Find<QLineEdit>("编辑框扩展名");
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("中文"));
    QApplication::sendEvent(extension, &commit);
    // The committed Unicode text is kept in the box as its GBK bytes, which is what the lookup
    // matches against.
    EXPECT_EQ(app_.extensionBox().text(), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(app_.annotationBox().text(), "stored");

    // Near the limit a double-byte character that does not fit is refused whole.
    auto* annotation = Find<QPlainTextEdit>("编辑框注释");
    // Worked: 511 bytes leave room for one more, but a double-byte character needs two, so it is
    // refused and the text stays at 511.
    app_.annotationBox().setText(Text(511, 'p'));
    annotation->moveCursor(QTextCursor::End);
    QInputMethodEvent wide;
    wide.setCommitString(QString::fromUtf8("中"));
    QApplication::sendEvent(annotation, &wide);
    EXPECT_EQ(app_.annotationBox().text(), Text(511, 'p'));
}

TEST_F(MainWindowTest, UserTypingStopsAt512BytesButProgramTextDoesNot) {
    auto* annotation = Find<QPlainTextEdit>("编辑框注释");
    // Text set by the program is not cut at 512 bytes, but a keystroke at the end is refused
    // because the text is already over the limit.
    app_.annotationBox().setText(Text(600, 'p'));
    EXPECT_EQ(app_.annotationBox().text().size(), 600u);
    annotation->moveCursor(QTextCursor::End);
    QTest::keyClicks(annotation, "x");
    EXPECT_EQ(app_.annotationBox().text().size(), 600u);

    app_.annotationBox().setText(Text(509, 'p'));
    annotation->moveCursor(QTextCursor::End);
    // Worked: 509 bytes plus four keys would make 513, so only abc fits, and the title reports
    // 512.
    QTest::keyClicks(annotation, "abcd");
    EXPECT_EQ(app_.annotationBox().text(), Text(509, 'p') + "abc");
    EXPECT_EQ(app_.windowView().title(), AnnotationLengthTitle(512));
}

TEST_F(MainWindowTest, AHugePasteIntoTheAnnotationBoxKeepsWhatFits) {
    auto* annotation = Find<QPlainTextEdit>("编辑框注释");
    app_.annotationBox().setText("");
    // A million characters are pasted into an empty box; only the first 512 bytes may be kept.
    QApplication::clipboard()->setText(QString(1'000'000, QLatin1Char('a')));
    QTest::keySequence(annotation, QKeySequence::Paste);
    EXPECT_EQ(app_.annotationBox().text(), Text(512, 'a'));
    EXPECT_EQ(app_.windowView().title(), AnnotationLengthTitle(512));
}

TEST_F(MainWindowTest, DeleteEmptiesBothBoxesThenTheIdleTitleComes) {
    ASSERT_TRUE(app_.database().AppendRecord("doc", "Word"));
    QTest::keyClicks(Find<QLineEdit>("编辑框扩展名"), "DOC");
    ASSERT_EQ(app_.annotationBox().text(), "Word");
    Text titleDuringWait;
    // The click returns only after the wait, so this timer records the title mid-wait: the length
    // title for the now-empty box.
    QTimer::singleShot(500, [&] { titleDuringWait = app_.windowView().title(); });
    QTest::mouseClick(Find<QPushButton>("按钮删除"), Qt::LeftButton);
    EXPECT_EQ(titleDuringWait, AnnotationLengthTitle(0));
    EXPECT_EQ(app_.windowView().title(), IdleTitle());
    EXPECT_EQ(Find<QLineEdit>("编辑框扩展名")->text(), QString());
    EXPECT_EQ(Find<QPlainTextEdit>("编辑框注释")->toPlainText(), QString());
    EXPECT_EQ(app_.database().RecordCount(), 0);
}

TEST_F(MainWindowTest, ClosingDuringTheWaitLeavesTheGoneWindowAlone) {
    QTest::keyClicks(Find<QLineEdit>("编辑框扩展名"), "new");
    // The timer closes the window while the add click is still waiting. The record must still be
    // saved and the database closed.
    QTimer::singleShot(300, [&] { app_.window().close(); });
    QTest::mouseClick(Find<QPushButton>("按钮添加"), Qt::LeftButton);
    EXPECT_FALSE(app_.database().IsOpen());
    // The title keeps the result of the add even though the window is gone.
    EXPECT_EQ(app_.windowView().title(), Gbk("添加新纪录“new”成功！"));
    ExtensionDatabase reopened;
    ASSERT_TRUE(reopened.Open(dir_ / "extensions.edb"));
    EXPECT_EQ(reopened.RecordCount(), 1);
}

TEST_F(MainWindowTest, RightReleaseOverImportTogglesTheSettingsPanel) {
    auto* import = Find<QPushButton>("按钮导入");
    auto* panel = Find<QGroupBox>("分组框导入");
    // A right-button release at a point inside the button, not a click, opens the panel and makes
    // the close button default; clicking close undoes both.
    QTest::mouseRelease(import, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(Find<QPushButton>("按钮关闭")->isDefault());
    QTest::mouseClick(Find<QPushButton>("按钮关闭"), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(Find<QPushButton>("按钮关闭")->isDefault());
}

// The panel lies over the annotation box; none of the box's text may show
// through it. Looked at where no control of the panel is drawn (the strips
// between the label and the radio buttons and under the last row): one even
// colour there, the window's (up to the style's faint shading of a group box).
TEST_F(MainWindowTest, TheImportSettingsPanelIsOpaque) {
    Text fullOfText;
    // Thirty lines of 80 characters fill the annotation box beneath the panel, so any show-through
    // would change pixel colours.
    for (int line = 0; line < 30; ++line) {
        fullOfText += Text(80, 'M') + "\r\n";
    }
    app_.annotationBox().setText(fullOfText);
    auto* panel = Find<QGroupBox>("分组框导入");
    QTest::mouseRelease(Find<QPushButton>("按钮导入"), Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_TRUE(panel->isVisible());
    const QImage shot = app_.window().grab().toImage();
    const QColor windowColour = app_.window().palette().color(QPalette::Window);
    // Strips are given in panel coordinates. The first pixel of the first strip sets the reference
    // colour, which must lie within 8 of the window colour on each channel, and every strip pixel
    // must match it exactly.
    const QRect strips[] = {{12, 42, 200, 5}, {12, 105, 200, 4}};
    const QColor panelColour = shot.pixelColor(panel->mapTo(&app_.window(), strips[0].topLeft()));
    EXPECT_LE(std::abs(panelColour.red() - windowColour.red()), 8)
        << panelColour.name().toStdString();
    EXPECT_LE(std::abs(panelColour.green() - windowColour.green()), 8);
    EXPECT_LE(std::abs(panelColour.blue() - windowColour.blue()), 8);
    int others = 0;
    for (const QRect& strip : strips) {
        for (int y = strip.top(); y <= strip.bottom(); ++y) {
            for (int x = strip.left(); x <= strip.right(); ++x) {
                // mapTo turns panel coordinates into window coordinates, which is how the grabbed
                // image is addressed.
                if (shot.pixelColor(panel->mapTo(&app_.window(), QPoint(x, y))) != panelColour) {
                    ++others;
                }
            }
        }
    }
    EXPECT_EQ(others, 0) << "pixels of the annotation box show through the panel";
}

// A screen reader finds a name on every control that takes the focus and on
// the link; the design names stay the object names.
TEST_F(MainWindowTest, EveryControlHasANameForAssistiveTools) {
    // Opens the panel, so its radio buttons and close button are among the counted controls.
    QTest::mouseRelease(Find<QPushButton>("按钮导入"), Qt::RightButton, {}, QPoint(5, 5));
    const std::vector<AccessibleControl> tree = AccessibleTree(&app_.window());
    int focusable = 0;
    for (const AccessibleControl& control : tree) {
        // The link is added by name because its NoFocus policy keeps it out of the focusable set.
        if (control.focusable || control.objectName == QString::fromUtf8("超级链接框网页版百科")) {
            ++focusable;
            EXPECT_TRUE(IsSpeakable(control.name))
                << control.objectName.toStdString() << " (" << control.className.toStdString()
                << ") is named \"" << control.name.toStdString() << "\"";
        }
    }
    EXPECT_GE(focusable, 16);  // 9 buttons, 2 boxes, 4 radio buttons, the link

    const std::pair<const char*, const char*> named[] = {
        {"编辑框扩展名", "扩展名"}, {"编辑框注释", "注释"},
        {"分组框导入", "导入设置"}, {"按钮关闭", "关闭导入设置"},
        {"按钮添加", "添加"},       {"单选框手动", "手动审查"},
        {"按钮百科", "问问百科"},   {"超级链接框网页版百科", "网页版百科"},
    };
    for (const auto& [objectName, name] : named) {
        const auto found = std::find_if(tree.begin(), tree.end(), [&](const AccessibleControl& c) {
            return c.objectName == QString::fromUtf8(objectName);
        });
        ASSERT_NE(found, tree.end()) << objectName;
        EXPECT_EQ(found->name, QString::fromUtf8(name)) << objectName;
    }
    const auto import = std::find_if(tree.begin(), tree.end(), [](const AccessibleControl& c) {
        return c.objectName == QString::fromUtf8("按钮导入");
    });
    ASSERT_NE(import, tree.end());
    // The import button's description must mention the right click that opens the settings.
    EXPECT_TRUE(import->description.contains(QString::fromUtf8("右键单击")))
        << "the right click for the settings is told";
}

// A screen reader lists both windows as frames under their titles (not as
// fillers inside nothing), and can press the link, which Tab skips as designed
// and which keeps its caption with the "&" shown.
TEST_F(MainWindowTest, TheWindowsAreFramesAndTheLinkCanBePressed) {
    QWidget& main = app_.window();
    QApplication::setActiveWindow(&main);
    // Ctrl+F in the extension box opens the search window, which is then found among the main
    // window's children by object name.
    QTest::keyClick(app_.window().extensionBox, Qt::Key_F, Qt::ControlModifier);
    auto* search = main.findChild<QWidget*>(QString::fromUtf8("窗口查找记录"));
    ASSERT_NE(search, nullptr);
    for (QWidget* window : {&main, search}) {
        const std::vector<AccessibleControl> tree = AccessibleTree(window);
        ASSERT_FALSE(tree.empty());
        // The first node of each tree is the window itself, and its accessible name must be its
        // non-empty title.
        EXPECT_EQ(tree[0].role, QAccessible::Window) << tree[0].name.toStdString();
        EXPECT_FALSE(window->windowTitle().isEmpty());
        EXPECT_EQ(tree[0].name, window->windowTitle());
    }
    EXPECT_EQ(AccessibleTree(search)[0].name, QString::fromUtf8("查找记录"));

    auto* link = Find<LinkLabelWidget>("超级链接框网页版百科");
    int presses = 0;
    // A counting handler shows whether the accessibility press action reaches the link.
    link->setPressHandler([&presses] { ++presses; });
    const std::vector<AccessibleControl> tree = AccessibleTree(&main);
    const auto found = std::find_if(tree.begin(), tree.end(), [](const AccessibleControl& c) {
        return c.objectName == QString::fromUtf8("超级链接框网页版百科");
    });
    ASSERT_NE(found, tree.end());
    EXPECT_EQ(found->role, QAccessible::Link);
    EXPECT_FALSE(found->focusable);
    EXPECT_TRUE(found->actions.contains(QAccessibleActionInterface::pressAction()));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(link);
    ASSERT_NE(node->actionInterface(), nullptr);
    // Pressing through the accessibility interface must call the handler once. The link must stay
    // unfocusable, with its & caption unchanged.
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(link->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(link->text(), QString::fromUtf8("网页版百科(&W)..."));
}

TEST_F(MainWindowTest, ImportTakesTheTextFromTheInputDialog) {
    // Overwrite is chosen, so the imported TXT entry replaces the stored txt record instead of
    // being kept beside it.
    Find<QRadioButton>("单选框覆盖")->setChecked(true);
    ASSERT_TRUE(app_.database().AppendRecord("txt", "old"));
    // The import click stays inside the input dialog until it is confirmed. A timer therefore
    // finds the dialog among the top-level windows, fills its input area and presses confirm.
    QTimer::singleShot(100, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* input =
                    widget->findChild<QPlainTextEdit*>(QString::fromUtf8("编辑框输入区"))) {
                // Entries are separated by ;;; and fields by ,,,. The two entries give TXT and
                // doc, so two records are imported and two remain in total.
                input->setPlainText(QStringLiteral("TXT,,,new;;;doc,,,Word"));
                QTest::mouseClick(widget->findChild<QPushButton*>(QString::fromUtf8("按钮确认")),
                                  Qt::LeftButton);
            }
        }
    });
    QTest::mouseClick(Find<QPushButton>("按钮导入"), Qt::LeftButton);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].message,
              Gbk("导入完毕！共导入 2 条有效记录，当前库存全部记录有 2 条"));
    app_.database().GoTo(1);
    // The overwritten record takes the imported spelling of the extension.
    EXPECT_EQ(app_.database().ReadField(kExtensionField), "TXT");
}

TEST(MainWindowEncyclopedia, TheButtonShowsTheSummaryAndTheLookupEmptiesTheLink) {
    HttpTestServer server;
    // The single reply holds a link and a summary, whose bytes must reach the annotation box
    // unchanged.
    server.setReply({{HttpTestServer::Response(
        "<link>http://wiki.example/doc</link><text>\xD6\xD0 summary</text>")}});
    TempDir dir;
    ScriptedMessageBoxes messages;
    // Builds its own Application rather than using the fixture, so encyclopediaHost can point at
    // the local server before Start.
    ApplicationOptions options = TestApplicationOptions(dir / "extensions.edb", &messages);
    options.encyclopediaHost = server.address();
    AppGlobals records;
    Application app(options, records);
    ASSERT_TRUE(app.Start());
    auto* extension = app.window().findChild<QLineEdit*>(QString::fromUtf8("编辑框扩展名"));
    auto* link =
        app.window().findChild<LinkLabelWidget*>(QString::fromUtf8("超级链接框网页版百科"));
    QTest::keyClicks(extension, "doc");
    QTest::mouseClick(app.window().findChild<QPushButton*>(QString::fromUtf8("按钮百科")),
                      Qt::LeftButton);
    EXPECT_EQ(app.annotationBox().text(), "\xD6\xD0 summary");
    EXPECT_EQ(link->address(), "http://wiki.example/doc");
    EXPECT_EQ(link->text(), QString::fromUtf8("查看网页版百科知识(&W)..."));
    EXPECT_EQ(link->accessibleName(), QString::fromUtf8("查看网页版百科知识"));
    ASSERT_EQ(server.requests().size(), 1u);
    // rfind at position 0 checks that the request begins with this line, carrying the typed
    // extension in the query.
    EXPECT_EQ(server.requests()[0].rfind("GET /s?cl=3&wd=doc HTTP/1.1\r\n", 0), 0u);
    // Any further typing clears the link's address, since the address belongs to the earlier
    // lookup.
    QTest::keyClick(extension, Qt::Key_X);
    EXPECT_EQ(link->address(), "");
}

// A later start hands over to this copy: its window comes back from the tray
// or from being minimised.
TEST_F(MainWindowTest, AHandOverShowsTheHiddenOrMinimisedWindow) {
    // ShowAndRaise must bring back both a hidden window and a minimised one.
    app_.window().hide();
    app_.ShowAndRaise();
    EXPECT_TRUE(app_.window().isVisible());
    app_.window().showMinimized();
    app_.ShowAndRaise();
    EXPECT_FALSE(app_.window().isMinimized());
    EXPECT_TRUE(app_.window().isVisible());
}

TEST_F(MainWindowTest, ClosingPurgesAndClosesTheDatabase) {
    // The record appended and then marked deleted must be purged when the window closes, so the
    // reopened file holds no records.
    ASSERT_TRUE(app_.database().AppendRecord("doc", ""));
    ASSERT_TRUE(app_.database().MarkDeleted());
    app_.window().close();
    EXPECT_FALSE(app_.database().IsOpen());
    ExtensionDatabase reopened;
    ASSERT_TRUE(reopened.Open(dir_ / "extensions.edb"));
    EXPECT_EQ(reopened.RecordCount(), 0);
}

}  // namespace
}  // namespace kavrun::testing
