// The encyclopedia's two controls in the real window: one page per press.

#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include "app/application.h"
#include "platform/qt/link_label_widget.h"
#include "support/fakes.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace kavrun::testing {
namespace {

// Stands in for the process launcher: it keeps every argument it is handed and reports success, so
// each address a press launches ends up in opened.
class CountingLauncher : public ProcessLauncher {
  public:
    std::vector<Text> opened;
    bool start(const std::string&, const std::vector<Text>& arguments) override {
        opened.insert(opened.end(), arguments.begin(), arguments.end());
        return true;
    }
};

// Takes every web address handed to the desktop's URL handlers, so a page
// opened that way is counted instead of shown.
class DesktopOpenings : public QTextBrowser {
  public:
    DesktopOpenings() {
        for (const char* scheme : {"http", "https"}) {
            // Qt calls the named slot setSource for each matching address; QTextBrowser sends that
            // to doSetSource, which here only counts.
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "setSource");
        }
    }
    // Removes the handlers so none outlives this object.
    ~DesktopOpenings() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    int count = 0;

  protected:
    void doSetSource(const QUrl&, QTextDocument::ResourceType) override { ++count; }
};

// The address in the server's reply, which every opening must carry.
constexpr char kArticle[] = "http://wiki.example/doc";

class EncyclopediaWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The server has one reply, and each press checks the request count, so a second fetch
        // would show up in the test.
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

    // Called while app_ is being built, which is why app_ is declared after every member read
    // here.
    ApplicationOptions Options() {
        ApplicationOptions options;
        options.databasePath = dir_ / "extensions.edb";
        options.messages = &messages_;
        options.useTray = false;
        options.encyclopediaHost = server_.address();
        options.launcher = &launcher_;
        return options;
    }

    // Every page opened so far, whichever way.
    int Openings() const { return static_cast<int>(launcher_.opened.size()) + desktop_.count; }

    HttpTestServer server_;
    TempDir dir_;
    ScriptedMessageBoxes messages_;
    CountingLauncher launcher_;
    // Declared before app_, so the handlers are in place before the application exists and are
    // removed only after it is destroyed.
    DesktopOpenings desktop_;
    Application app_{Options()};
    QLineEdit* extension_ = nullptr;
    QPushButton* button_ = nullptr;
    LinkLabelWidget* link_ = nullptr;
};

// Three link presses: one that fetches, one after the button set the address, and one after a
// lookup emptied it. Each must open the article once, and only the first may reach the server.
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
    // The button press and this link press together add exactly one opening.
    EXPECT_EQ(Openings(), 2);

    // From the cache, the address emptied by the lookup in between.
    QTest::keyClick(extension_, Qt::Key_X);
    // Adding and then removing a character triggers a new lookup for "doc", and that lookup clears
    // the link's address.
    QTest::keyClick(extension_, Qt::Key_Backspace);
    ASSERT_EQ(link_->address(), "");
    QTest::mouseClick(link_, Qt::LeftButton);
    EXPECT_EQ(Openings(), 3);

    // Still one request, so the second and third openings were served from the cache.
    EXPECT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(desktop_.count, 0);
    // All three went through the launcher, each carrying only the article's address.
    EXPECT_EQ(launcher_.opened, std::vector<Text>(3, kArticle));
    // The label is not replaced by the text the server sent back.
    EXPECT_EQ(link_->text(), QString::fromUtf8("查看网页版百科知识(&W)..."));
}

}  // namespace
}  // namespace kavrun::testing
