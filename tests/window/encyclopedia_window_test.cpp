// The encyclopedia's two controls in the real window: one page per press,
// the busy cursor during a request, presses during the wait, failures.

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/literal.h"
#include "platform/qt/link_label_widget.h"
#include "product/product_texts.h"
#include "support/application_fixture.h"
#include "support/fakes.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "window/application.h"

namespace kavrun::testing {
namespace {

// Takes every web address handed to the desktop's URL handlers, so a page
// opened that way is counted instead of shown.
class DesktopOpenings : public QTextBrowser {
  public:
    // Registers this object's setSource slot as the handler for both web schemes, so an address
    // opened through QDesktopServices is counted instead of starting a browser.
    DesktopOpenings() {
        for (const char* scheme : {"http", "https"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "setSource");
        }
    }
    // Removes both handlers so no later test reaches a destroyed object.
    ~DesktopOpenings() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    int count = 0;

  protected:
    // QTextBrowser::setSource ends in doSetSource, so each handled address adds one to count
    // without loading anything.
    void doSetSource(const QUrl&, QTextDocument::ResourceType) override { ++count; }
};

constexpr char kArticle[] = "http://wiki.example/doc";

// Runs the real application window against the local test server, with scripted messages and a
// recording launcher; SetUp finds the three controls by their object names and asserts each was
// found.
class EncyclopediaWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_.setReply({{HttpTestServer::Response(
            "<link>http://wiki.example/doc</link><text>Word document</text>")}});
        ASSERT_TRUE(app_.Start());
        extension_ = app_.window().findChild<QLineEdit*>(QString::fromUtf8("编辑框扩展名"));
        button_ = app_.window().findChild<QPushButton*>(QString::fromUtf8("按钮百科"));
        link_ =
            app_.window().findChild<LinkLabelWidget*>(QString::fromUtf8("超级链接框网页版百科"));
        ASSERT_NE(extension_, nullptr);
        ASSERT_NE(button_, nullptr);
        ASSERT_NE(link_, nullptr);
    }

    // Called while app_ is being built, so every member it reads (dir_, messages_, server_,
    // launcher_) must be declared above app_.
    ApplicationOptions Options() {
        ApplicationOptions options = TestApplicationOptions(dir_ / "extensions.edb", &messages_);
        options.encyclopediaHost = server_.address();
        options.launcher = &launcher_;
        return options;
    }

    // Every page opened so far, whichever way.
    int Openings() const { return static_cast<int>(launcher_.opened.size()) + desktop_.count; }

    HttpTestServer server_;
    TempDir dir_;
    ScriptedMessageBoxes messages_;
    RecordingLauncher launcher_;
    // Declared before app_, so the URL handlers exist before the window does and are removed only
    // after it is destroyed.
    DesktopOpenings desktop_;
    AppGlobals records_;
    Application app_{Options(), records_};
    QLineEdit* extension_ = nullptr;
    QPushButton* button_ = nullptr;
    LinkLabelWidget* link_ = nullptr;
};

// Three presses each open the article once: one that fetches, one using the address the button
// left, and one after typing x then backspace made the lookup empty the address. Only the first
// reaches the server, and all three go through the launcher, none through the desktop handlers.
TEST_F(EncyclopediaWindowTest, OnePressOnTheLinkOpensTheArticleOnceInEveryCacheState) {
    QTest::keyClicks(extension_, "doc");

    // Fetched by the press.
    QTest::mouseClick(link_, Qt::LeftButton);
    EXPECT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(Openings(), 1);
    EXPECT_TRUE(link_->visited());

    // From the cache, the address still set by the button's fetch.
    QTest::mouseClick(button_, Qt::LeftButton);
    ASSERT_EQ(link_->address(), kArticle);
    QTest::mouseClick(link_, Qt::LeftButton);
    EXPECT_EQ(Openings(), 2);

    // From the cache, the address emptied by the lookup in between.
    QTest::keyClick(extension_, Qt::Key_X);
    QTest::keyClick(extension_, Qt::Key_Backspace);
    ASSERT_EQ(link_->address(), "");
    QTest::mouseClick(link_, Qt::LeftButton);
    EXPECT_EQ(Openings(), 3);

    EXPECT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(desktop_.count, 0);
    EXPECT_EQ(launcher_.opened, std::vector<Text>(3, kArticle));
    EXPECT_EQ(link_->text(), QString::fromUtf8("查看网页版百科知识(&W)..."));
}

// The lookup of each typed text decides whether the link keeps its article:
// the help text is no extension, so "?" keeps it; any other extension than
// the article's empties it.
TEST_F(EncyclopediaWindowTest, TypingKeepsTheArticleOnlyForItsExtensionOrTheHelp) {
    // After "?" the box shows the help text and the address survives; the backspace leaves an
    // empty text, which is not the article's extension, so the address goes.
    QTest::keyClicks(extension_, "doc");
    QTest::mouseClick(button_, Qt::LeftButton);
    ASSERT_EQ(link_->address(), kArticle);
    extension_->selectAll();
    QTest::keyClicks(extension_, "?");
    ASSERT_EQ(app_.extensionBox().text(), "?");
    EXPECT_EQ(app_.annotationBox().text(), HelpText());
    EXPECT_EQ(link_->address(), kArticle);
    QTest::keyClick(extension_, Qt::Key_Backspace);
    EXPECT_EQ(link_->address(), "");
}

// The reply's first 30 bytes arrive, then the rest after a pause; the timer fires inside that
// wait, samples the override cursor and presses both controls, which start no second request and
// open nothing. Afterwards the override cursor is gone and the answer fills the box with no
// message shown.
TEST_F(EncyclopediaWindowTest, TheBusyCursorShowsDuringTheRequestAndPressesThenStartNothing) {
    const std::string whole =
        HttpTestServer::Response("<link>http://wiki.example/doc</link><text>Word document</text>");
    server_.setReply({{whole.substr(0, 30), whole.substr(30)}, 600});
    QTest::keyClicks(extension_, "doc");
    const QCursor* cursorDuringWait = nullptr;
    Qt::CursorShape shapeDuringWait = Qt::ArrowCursor;
    QTimer::singleShot(200, [&] {
        cursorDuringWait = QGuiApplication::overrideCursor();
        if (cursorDuringWait != nullptr) {
            shapeDuringWait = cursorDuringWait->shape();
        }
        QTest::mouseClick(button_, Qt::LeftButton);
        QTest::mouseClick(link_, Qt::LeftButton);
    });
    QTest::mouseClick(button_, Qt::LeftButton);
    ASSERT_NE(cursorDuringWait, nullptr);
    EXPECT_EQ(shapeDuringWait, Qt::BusyCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(Openings(), 0);
    EXPECT_EQ(app_.annotationBox().text(), "Word document");
    EXPECT_TRUE(messages_.shown.empty());
}

// A 500 answer gives one warning embedding the status, shown with no override cursor, and leaves
// the annotation box as it was and the link address empty.
TEST_F(EncyclopediaWindowTest, AnErrorStatusWarnsWithTheNormalCursorAndKeepsTheBox) {
    server_.setReply(
        {{HttpTestServer::Response("<text>oops</text>", "500 Internal Server Error")}});
    QTest::keyClicks(extension_, "doc");
    const Text before = app_.annotationBox().text();
    bool busyWhileWarning = true;
    messages_.whileShown = [&] { busyWhileWarning = QGuiApplication::overrideCursor() != nullptr; };
    QTest::mouseClick(button_, Qt::LeftButton);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages_.shown[0].message,
              Gbk("无法连接百科网站（服务器返回错误 500），请检查网络后重试。"));
    EXPECT_FALSE(busyWhileWarning);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(app_.annotationBox().text(), before);
    EXPECT_EQ(link_->address(), "");

    // With the address empty, the link press asks the server again, and the failed answer leaves
    // nothing to open.
    QTest::mouseClick(link_, Qt::LeftButton);  // asks again, opens nothing
    EXPECT_EQ(server_.requests().size(), 2u);
    EXPECT_EQ(Openings(), 0);
}

}  // namespace
}  // namespace kavrun::testing
