// A file dropped on the real main window, offscreen: its extension is looked
// up, the title tells its content, a lying name is warned about.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "platform/gbk.h"
#include "platform/literal.h"
#include "product/product_texts.h"
#include "support/application_fixture.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "window/application.h"

namespace kavrun::testing {
namespace {

const QString kFixtures = QStringLiteral(KAVRUN_FILE_FIXTURES);

QString Fixture(const char* name) {
    return kFixtures + QLatin1Char('/') + QLatin1String(name);
}

class FileDropTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app_.Start());
        messages_.whileShown = [this] { titlesWithBoxes_.push_back(Title()); };
    }

    Text Title() { return gbk::fromUnicode(app_.window().windowTitle()); }
    Text ExtensionBox() { return gbk::fromUnicode(app_.window().extensionBox->text()); }

    // Drags the files over `target` and drops them there, as the desktop
    // does (a drop goes to the widget that accepted the drag's entry), then
    // lets the program handle what follows: the identification runs once the
    // drop is done, and its status waits two seconds with the window live.
    bool Drop(QWidget* target, const QStringList& files,
              Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files) {
            urls.push_back(file.startsWith(QLatin1String("http")) ? QUrl(file)
                                                                  : QUrl::fromLocalFile(file));
        }
        data.setUrls(urls);
        return DropData(target, data, actions);
    }

    bool DropData(QWidget* target, const QMimeData& data, Qt::DropActions actions) {
        const QPoint place(20, 10);
        QDragEnterEvent enter(place, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        entered_ = enter.isAccepted();
        QDropEvent drop(QPointF(place), actions, &data, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QApplication::sendEvent(target, &drop);
        action_ = drop.dropAction();
        Settle();
        return entered_ && drop.isAccepted();
    }

    static void Settle() { DispatchEventsFor(300); }

    TempDir dir_;
    ScriptedMessageBoxes messages_;
    std::vector<Text> titlesWithBoxes_;
    bool entered_ = false;
    Qt::DropAction action_ = Qt::IgnoreAction;
    // What the file dialog of Ctrl+O answers, and how often it was asked.
    QString chosen_;
    int asked_ = 0;
    ApplicationOptions Options() {
        ApplicationOptions options = TestApplicationOptions(dir_ / "extensions.edb", &messages_);
        options.chooseFileToIdentify = [this] {
            ++asked_;
            return chosen_;
        };
        return options;
    }
    AppGlobals records_;
    Application app_{Options(), records_};
};

TEST_F(FileDropTest, ARenamedPdfShowsItsTrueTypeAndIsWarnedAbout) {
    EXPECT_TRUE(Drop(&app_.window(), {Fixture("document.jpg"), Fixture("picture.png")}));
    // Only read: the source is never told to move the file away.
    EXPECT_EQ(action_, Qt::CopyAction);

    // The first file only; its extension went through the ordinary lookup.
    EXPECT_EQ(ExtensionBox(), "jpg");
    EXPECT_EQ(gbk::fromUnicode(app_.window().annotationBox->toPlainText()),
              Gbk("暂时未收录该扩展名。下面是系统注册表中关于该扩展名的描述：\n\nJPEG 图像"));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages_.shown[0].message,
              Gbk("该文件的扩展名是“jpg”（JPEG 图像），但内容实际上是：PDF 文档 "
                  "(application/pdf)。它可能被改过名字，请谨慎打开。"));
    // The warning came while the title told the content; after two seconds
    // the idle title is back.
    EXPECT_EQ(titlesWithBoxes_, std::vector<Text>{Gbk("文件内容：PDF 文档 (application/pdf)")});
    EXPECT_EQ(Title(), IdleTitle());
}

TEST_F(FileDropTest, AFileDroppedOnTheAnnotationBoxIsIdentifiedNotPastedAsText) {
    QPlainTextEdit* annotation = app_.window().annotationBox;
    EXPECT_TRUE(Drop(annotation->viewport(), {Fixture("document.pdf")}));
    EXPECT_EQ(ExtensionBox(), "pdf");
    EXPECT_FALSE(annotation->toPlainText().contains(QLatin1String("file:")));
    EXPECT_FALSE(annotation->toPlainText().contains(kFixtures));
    EXPECT_TRUE(messages_.shown.empty());

    EXPECT_TRUE(Drop(app_.window().extensionBox, {Fixture("picture.png")}));
    EXPECT_EQ(ExtensionBox(), "png");
}

TEST_F(FileDropTest, TheFirstLocalFileCountsAndOtherDragsGoOnAsBefore) {
    EXPECT_TRUE(Drop(&app_.window(), {"https://example.org/a.pdf", Fixture("archive.zip")}));
    EXPECT_EQ(ExtensionBox(), "zip");

    // Plain text dropped on the extension box is still inserted there.
    QMimeData text;
    text.setText(QStringLiteral("xyz"));
    EXPECT_TRUE(DropData(app_.window().extensionBox, text, Qt::CopyAction));
    EXPECT_TRUE(app_.window().extensionBox->text().contains(QLatin1String("xyz")));
}

TEST_F(FileDropTest, ADragThatCanOnlyMoveTheFileIsRefused) {
    EXPECT_FALSE(Drop(&app_.window(), {Fixture("document.pdf")}, Qt::MoveAction));
    EXPECT_FALSE(entered_);
    EXPECT_EQ(ExtensionBox(), "");
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(FileDropTest, ADroppedFolderIsNamedInAWarningAndNothingElseHappens) {
    const QString folder = QString::fromStdString(dir_.path().string());
    EXPECT_TRUE(Drop(&app_.window(), {folder}));
    EXPECT_EQ(ExtensionBox(), "");
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].message, Gbk("无法识别文件“") + gbk::fromUnicode(folder) +
                                              Gbk("”：这是一个文件夹，不是文件。"));
    EXPECT_NE(Title(), IdleTitle());  // no status came and went
}

// The keyboard's way to the same: Ctrl+O, a file chosen in the dialog.
TEST_F(FileDropTest, CtrlOIdentifiesAChosenFile) {
    app_.window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app_.window()));
    chosen_ = Fixture("archive.png");
    QTest::keyClick(app_.window().extensionBox, Qt::Key_O, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(ExtensionBox(), "png");
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].message,
              Gbk("该文件的扩展名是“png”（PNG 图像），但内容实际上是：Zip 归档文件 "
                  "(application/zip)。它可能被改过名字，请谨慎打开。"));

    // A cancelled dialog changes nothing.
    chosen_.clear();
    QTest::keyClick(app_.window().annotationBox, Qt::Key_O, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(asked_, 2);
    EXPECT_EQ(ExtensionBox(), "png");
    EXPECT_EQ(messages_.shown.size(), 1u);
}

}  // namespace
}  // namespace kavrun::testing
