// The search window on the real main window, offscreen: Ctrl+F, typing
// (Chinese through an input method's commit), Enter, a double click, Esc, and
// the list kept current while the records change.

#include <QAbstractItemModel>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/gbk.h"
#include "platform/literal.h"
#include "support/application_fixture.h"
#include "support/fakes.h"
#include "support/real_program.h"
#include "support/temp_dir.h"
#include "window/application.h"
#include "window/search_result_model.h"
#include "window/search_window.h"

namespace kavrun::testing {
namespace {

// The four records are appended in the order txt, doc, docx, png, and later cases rely on that
// order and count for the rows and the numbers they expect.
class SearchWindowTest : public ApplicationTest {
  protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        // If the base fixture failed, app_ cannot be used, so no records are added.
        if (HasFatalFailure()) {
            return;
        }
        ExtensionDatabase& db = app_.database();
        // The txt annotation has two lines; the list shows only the text before the line break
        // (see the first case).
        ASSERT_TRUE(db.AppendRecord("txt", Gbk("纯文本文件\r\n用记事本打开")));
        ASSERT_TRUE(db.AppendRecord("doc", Gbk("Word 文档")));
        ASSERT_TRUE(db.AppendRecord("docx", Gbk("Word 2007 文档")));
        ASSERT_TRUE(db.AppendRecord("png", Gbk("图像文件")));
    }

    // Ctrl+F in the main window's extension box.
    SearchWindow* OpenWithCtrlF() {
        QWidget& main = app_.window();
        // Ctrl+F is sent with the main window made active, since a window shortcut fires only in
        // the active window, and the offscreen platform does not activate it by itself.
        QApplication::setActiveWindow(&main);
        main.activateWindow();
        QTest::keyClick(app_.window().extensionBox, Qt::Key_F, Qt::ControlModifier);
        // Not a Q_OBJECT class: found by its name, checked by its type.
        auto* window = dynamic_cast<SearchWindow*>(
            app_.window().findChild<QWidget*>(QString::fromUtf8("窗口查找记录")));
        // A missing window comes back as null, so each caller's ASSERT_NE reports it.
        if (window != nullptr) {
            // Waiting for activation lets focus checks, such as the search box having focus, see
            // the settled state.
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
        return window;
    }

    // The rows the list shows now, column by column.
    std::vector<std::pair<QString, QString>> Shown(SearchWindow* window) {
        // Only the rows the model has fetched so far are read (rowCount), not every match; the
        // chunk case depends on this.
        const QAbstractItemModel* model = window->resultList->model();
        std::vector<std::pair<QString, QString>> rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            rows.emplace_back(model->index(row, 0).data().toString(),
                              model->index(row, 1).data().toString());
        }
        return rows;
    }

    // The real program run by the user on this window's database; its exit
    // status.
    int RunProgramOnTheDatabase(QProcess& program, QStringList arguments) {
        std::filesystem::create_directories(dir_ / "run");
        // The run folder is made owner-only, so the program accepts it as its private runtime
        // folder.
        std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
        program.setProcessEnvironment(
            RealProgramEnvironment(dir_ / "data", QString::fromStdString((dir_ / "run").string())));
        arguments.prepend(QString::fromStdString((dir_ / "extensions.edb").string()));
        // The two prepends leave the arguments as --database, the database path, and then the
        // caller's arguments.
        arguments.prepend(QStringLiteral("--database"));
        return RunRealProgram(program, arguments);
    }

    static void Commit(QWidget* box, const char* utf8) {
        // An input method event with only a commit string inserts the text as an input method
        // would, so Chinese reaches the box without key codes.
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(utf8));
        QApplication::sendEvent(box, &commit);
    }
};

using Rows = std::vector<std::pair<QString, QString>>;

TEST_F(SearchWindowTest, CtrlFOpensItWithEveryRecordAndTheBoxFocused) {
    SearchWindow* window = OpenWithCtrlF();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("查找记录"));
    EXPECT_EQ(QApplication::focusWidget(), window->searchBox);
    EXPECT_EQ(window->searchBox->accessibleName(), QString::fromUtf8("查找内容"));
    EXPECT_EQ(window->resultList->accessibleName(), QString::fromUtf8("查找结果"));
    const QAbstractItemModel* model = window->resultList->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("扩展名"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("注释"));
    // txt shows only the first line of its two-line annotation.
    EXPECT_EQ(Shown(window), (Rows{{"txt", QString::fromUtf8("纯文本文件")},
                                   {"doc", QString::fromUtf8("Word 文档")},
                                   {"docx", QString::fromUtf8("Word 2007 文档")},
                                   {"png", QString::fromUtf8("图像文件")}}));
    EXPECT_EQ(window->countLabel->text(), QString::fromUtf8("找到 4 条记录"));
}

// The window is made at the first Ctrl+F, not at start, and the same one
// comes back at the next.
TEST_F(SearchWindowTest, ItIsMadeAtTheFirstCtrlFAndKept) {
    // Before any Ctrl+F, no child with the window's object name exists.
    EXPECT_EQ(app_.window().findChild<QWidget*>(QString::fromUtf8("窗口查找记录")), nullptr);
    SearchWindow* first = OpenWithCtrlF();
    ASSERT_NE(first, nullptr);
    first->close();
    // Closing only hides it, so the second Ctrl+F returns the same pointer and shows it again.
    EXPECT_EQ(OpenWithCtrlF(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(app_.window().findChildren<QWidget*>(QString::fromUtf8("窗口查找记录")).size(), 1);
}

TEST_F(SearchWindowTest, EveryKeystrokeFiltersAndChineseComesThroughAnInputMethod) {
    SearchWindow* window = OpenWithCtrlF();
    ASSERT_NE(window, nullptr);
    // Uppercase "DO" matches the extensions doc and docx, so the matching ignores case; none of
    // the four annotations contains "do".
    QTest::keyClicks(window->searchBox, "DO");
    EXPECT_EQ(Shown(window), (Rows{{"doc", QString::fromUtf8("Word 文档")},
                                   {"docx", QString::fromUtf8("Word 2007 文档")}}));
    // Each key narrows the list at once: "DOC" still gives two rows, and "DOCX" gives one.
    QTest::keyClick(window->searchBox, Qt::Key_C);
    QTest::keyClick(window->searchBox, Qt::Key_X);
    EXPECT_EQ(Shown(window), (Rows{{"docx", QString::fromUtf8("Word 2007 文档")}}));
    EXPECT_EQ(window->countLabel->text(), QString::fromUtf8("找到 1 条记录"));

    window->searchBox->clear();
    Commit(window->searchBox, "文");
    EXPECT_EQ(Shown(window).size(), 4u);  // 文本, 文档, 文档, 文件
    // The second commit is appended to the first, so the box holds "文档".
    Commit(window->searchBox, "档");
    EXPECT_EQ(Shown(window), (Rows{{"doc", QString::fromUtf8("Word 文档")},
                                   {"docx", QString::fromUtf8("Word 2007 文档")}}));
}

TEST_F(SearchWindowTest, EnterPutsTheCurrentResultsExtensionIntoTheMainWindowsBox) {
    SearchWindow* window = OpenWithCtrlF();
    ASSERT_NE(window, nullptr);
    QTest::keyClicks(window->searchBox, "doc");
    // Return with no row picked chooses the first row, doc. Its annotation then appears through
    // the main window's ordinary lookup, as GBK bytes.
    QTest::keyClick(window->searchBox, Qt::Key_Return);
    EXPECT_EQ(app_.extensionBox().text(), "doc");
    EXPECT_EQ(app_.annotationBox().text(), Gbk("Word 文档"));  // the ordinary lookup ran

    // Down in the box moves through the list; Enter in the list works too.
    QTest::keyClick(window->searchBox, Qt::Key_Down);
    // Key_Enter on the list chooses the current row just as Return in the box does, and the search
    // window stays open.
    QTest::keyClick(window->resultList, Qt::Key_Enter);
    EXPECT_EQ(app_.extensionBox().text(), "docx");
    EXPECT_EQ(app_.annotationBox().text(), Gbk("Word 2007 文档"));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SearchWindowTest, ADoubleClickOnAResultChoosesIt) {
    SearchWindow* window = OpenWithCtrlF();
    ASSERT_NE(window, nullptr);
    QTreeView* list = window->resultList;
    // Row 3 is png. Column 1 is its annotation cell, so a double click on either column chooses
    // the row.
    const QRect png = list->visualRect(list->model()->index(3, 1));
    ASSERT_TRUE(png.isValid());
    // What a double click delivers: a click, then the double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, png.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, png.center());
    EXPECT_EQ(app_.extensionBox().text(), "png");
    EXPECT_EQ(app_.annotationBox().text(), Gbk("图像文件"));
}

TEST_F(SearchWindowTest, EscClosesItAndItLetsGoOfTheRecords) {
    SearchWindow* window = OpenWithCtrlF();
    ASSERT_NE(window, nullptr);
    QTest::keyClicks(window->searchBox, "t");
    QTest::keyClick(window->searchBox, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    // Once hidden, the model holds no rows, so nothing stays loaded while the window is closed.
    EXPECT_EQ(window->resultList->model()->rowCount(), 0);

    // Opened again: the same text, selected, and the records as they are now.
    ASSERT_TRUE(app_.database().AppendRecord("tga", Gbk("图像")));
    ASSERT_EQ(OpenWithCtrlF(), window);
    EXPECT_EQ(window->searchBox->text(), "t");
    // The kept text is selected, so the next keystroke replaces it.
    EXPECT_EQ(window->searchBox->selectedText(), "t");
    EXPECT_EQ(Shown(window).size(), 2u);
    // Esc also closes the window when the list has focus.
    QTest::keyClick(window->resultList, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SearchWindowTest, TheListFollowsTheRecordsAsTheyChange) {
    SearchWindow* window = OpenWithCtrlF();
    ASSERT_NE(window, nullptr);
    QTest::keyClicks(window->searchBox, "doc");
    ExtensionDatabase& db = app_.database();
    // The rtf annotation contains "doc", so annotations are searched too, and the list grows to
    // three rows without a keystroke.
    ASSERT_TRUE(db.AppendRecord("rtf", Gbk("Rich text, opened like a doc")));
    EXPECT_EQ(Shown(window).size(), 3u);
    // Record 2 is doc, the second one appended, so GoTo counts from one. Its replacement odt still
    // matches "doc" through "OpenDocument" and takes doc's place in the list.
    ASSERT_TRUE(db.GoTo(2));
    ASSERT_TRUE(db.WriteBothFields("odt", Gbk("OpenDocument 文本")));
    EXPECT_EQ(Shown(window), (Rows{{"odt", QString::fromUtf8("OpenDocument 文本")},
                                   {"docx", QString::fromUtf8("Word 2007 文档")},
                                   {"rtf", QString::fromUtf8("Rich text, opened like a doc")}}));
    ASSERT_TRUE(db.GoTo(1));
    // txt was not in the list, so deleting and purging it leaves three rows.
    ASSERT_TRUE(db.MarkDeleted());
    ASSERT_TRUE(db.PurgeDeleted());
    EXPECT_EQ(Shown(window).size(), 3u);
    ASSERT_TRUE(db.RemoveAll());
    EXPECT_TRUE(Shown(window).empty());
    EXPECT_EQ(window->countLabel->text(), QString::fromUtf8("找到 0 条记录"));
}

// The command line run by the user while the list is open: the real program,
// a process of its own, imports into the same file. The open list picks up
// the new record and the overwritten one's new annotation without a keystroke.
TEST_F(SearchWindowTest, TheOpenListFollowsAnImportByTheCommandLine) {
    SearchWindow* window = OpenWithCtrlF();
    ASSERT_NE(window, nullptr);
    QTest::keyClicks(window->searchBox, "doc");
    ASSERT_EQ(Shown(window).size(), 2u);

    const std::filesystem::path input = dir_ / "in.txt";
    // Records are separated by ";;;" and fields by ",,,". With overwrite, doc's annotation is
    // replaced and rtf is added.
    std::ofstream(input, std::ios::binary) << "rtf,,,Rich text, a doc of sorts;;;doc,,,Word 97";
    QProcess program;
    ASSERT_EQ(RunProgramOnTheDatabase(program, {"--import", QString::fromStdString(input.string()),
                                                "--policy", "overwrite"}),
              0)
        << program.readAllStandardError().toStdString();

    // Far more than the list needs to look; nothing is typed meanwhile.
    const Rows expected{{"docx", QString::fromUtf8("Word 2007 文档")},
                        {"rtf", "Rich text, a doc of sorts"},
                        {"doc", "Word 97"}};
    // qWaitFor runs the event loop while polling, which lets the window notice the other process's
    // write.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(window) == expected; }, 10000));
    // Checked again so that a mismatch prints both sets of rows.
    EXPECT_EQ(Shown(window), expected);
    EXPECT_EQ(window->countLabel->text(), QString::fromUtf8("找到 3 条记录"));
}

// The index file damaged under the running window (a disk error, another
// program): a second process looks up and imports through it, and this
// window's lookups and open list stay right.
TEST_F(SearchWindowTest, ADamagedIndexFileLeavesLookupsAndTheListRight) {
    SearchWindow* window = OpenWithCtrlF();
    ASSERT_NE(window, nullptr);
    QTest::keyClicks(window->searchBox, "doc");
    ASSERT_EQ(Shown(window).size(), 2u);
    // This index file sits in dir_ next to extensions.edb, and it must exist before it is damaged.
    const std::filesystem::path index = dir_ / "\xE6\xBE\x88\xE5\xB2\x9A.ENX";
    ASSERT_TRUE(std::filesystem::exists(index));
    {
        // Opening with in and out overwrites the file's first 8192 bytes in place and keeps its
        // length.
        std::fstream file(index, std::ios::in | std::ios::out | std::ios::binary);
        const std::string garbage(8192, '\x5A');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    QProcess lookup;
    // The second process's lookup of uppercase DOCX still finds docx after the damage.
    ASSERT_EQ(RunProgramOnTheDatabase(lookup, {"--lookup", "DOCX"}), 0)
        << lookup.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(lookup.readAllStandardOutput()).trimmed(),
              QString::fromUtf8("Word 2007 文档"));

    // setText runs this window's own lookup, which must still find doc and png.
    app_.extensionBox().setText("doc");
    EXPECT_EQ(app_.annotationBox().text(), Gbk("Word 文档"));
    app_.extensionBox().setText("png");
    EXPECT_EQ(app_.annotationBox().text(), Gbk("图像文件"));

    const std::filesystem::path input = dir_ / "in.txt";
    std::ofstream(input, std::ios::binary) << "odt,,,another doc";
    QProcess import;
    ASSERT_EQ(RunProgramOnTheDatabase(import, {"--import", QString::fromStdString(input.string())}),
              0)
        << import.readAllStandardError().toStdString();
    // The import's new record must reach the open list despite the damaged index, and its lookup
    // must find it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(window).size() == 3u; }, 10000));
    app_.extensionBox().setText("ODT");
    EXPECT_EQ(app_.annotationBox().text(), "another doc");
}

TEST_F(SearchWindowTest, RowsAreGivenToTheListInChunks) {
    ExtensionDatabase& db = app_.database();
    // The 1000 appends are wrapped in a batch, and EndBatch(true) completes it.
    ASSERT_TRUE(db.BeginBatch());
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(db.AppendRecord("n" + std::to_string(i), "many"));
    }
    ASSERT_TRUE(db.EndBatch(true));
    SearchWindow* window = OpenWithCtrlF();
    ASSERT_NE(window, nullptr);
    QTest::keyClicks(window->searchBox, "many");
    QAbstractItemModel* model = window->resultList->model();
    const int given = model->rowCount();
    EXPECT_LT(given, 1000);
    // The model hands rows to the view only in whole chunks, fewer than the 1000 matches, while
    // the label counts every match.
    EXPECT_EQ(given % SearchResultModel::kChunk, 0);
    EXPECT_TRUE(model->canFetchMore({}));
    EXPECT_EQ(window->countLabel->text(), QString::fromUtf8("找到 1000 条记录"));
    window->resultList->setFocus();
    // End asks the view for its last row, and the events processed next let it fetch another
    // chunk.
    QTest::keyClick(window->resultList, Qt::Key_End);
    QApplication::processEvents();
    EXPECT_GT(model->rowCount(), given);
    // The remaining chunks are fetched by hand until none are left, and then all 1000 rows are
    // present, in order.
    while (model->canFetchMore({})) {
        model->fetchMore({});
    }
    EXPECT_EQ(model->rowCount(), 1000);
    EXPECT_EQ(model->index(999, 0).data().toString(), "n999");
}

TEST_F(SearchWindowTest, ItLeavesTheStartOfTheMainWindowsAnnotationInSight) {
    // The main window has its designed place once its frame is known.
    QWidget& main = app_.window();
    ASSERT_TRUE(
        QTest::qWaitFor([&main] { return main.frameGeometry().size() == QSize(517, 343); }));
    SearchWindow* window = OpenWithCtrlF();
    ASSERT_NE(window, nullptr);
    const QWidget* annotation = app_.window().annotationBox;
    // A point 8 pixels inside the annotation box's corner must stay uncovered, and the search
    // window must lie wholly on the screen's available area.
    EXPECT_FALSE(window->frameGeometry().contains(annotation->mapToGlobal(QPoint(8, 8))));
    EXPECT_TRUE(window->screen()->availableGeometry().contains(window->frameGeometry()));
}

TEST_F(SearchWindowTest, ItGoesWithTheMainWindow) {
    SearchWindow* window = OpenWithCtrlF();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    // Closing the main window hides the search window as well.
    app_.window().close();
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace kavrun::testing
