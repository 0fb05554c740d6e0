// The encyclopedia against the loopback server, through the real page fetch:
// failed requests against whole answers, retries, and presses during a wait.

#include <gtest/gtest.h>

#include <memory>

#include "platform/literal.h"
#include "support/fakes.h"
#include "support/http_test_server.h"
#include "web/encyclopedia.h"

namespace kavrun::testing {
namespace {

// The tags carry the link and text that an answer is parsed into.
constexpr char kAnswer[] = "<link>http://wiki.example/xls</link><text>Excel sheet</text>";

// The program after a press for "doc" and some typing of its own in the
// annotation box, with "xls" now in the extension box.
class EncyclopediaNetworkTest : public ::testing::Test {
  protected:
    EncyclopediaNetworkTest() {
        // The cache holds the answer for "doc", while the box holds "xls", so any press has to
        // fetch.
        cache_ = {"http://wiki.example/doc", "Word document", "doc"};
        link_.currentAddress = "http://wiki.example/doc";
        annotationBox_.value = "my own note";
        extensionBox_.value = "xls";
        context_.host = server_->address();
    }

    FetchResult Fetch(const Text& url) {
        ++fetches_;
        FetchArguments shortWait;
        // The 300 ms limit makes the quiet-peer case time out quickly.
        shortWait.timeoutMs = 300;
        return FetchPageResult(client_, events_, url, shortWait);
    }

    // Box, cache and address as the fixture left them; a warning with the reason.
    void ExpectUntouchedAndWarned(const Text& reason, const char* name) {
        EXPECT_EQ(annotationBox_.value, "my own note") << name;
        // The fixture set the value directly, so any setText by the code under test would raise
        // this count.
        EXPECT_EQ(annotationBox_.changes, 0) << name;
        EXPECT_EQ(cache_.link, "http://wiki.example/doc") << name;
        EXPECT_EQ(cache_.text, "Word document") << name;
        EXPECT_EQ(cache_.keyword, "doc") << name;
        EXPECT_EQ(link_.currentAddress, "http://wiki.example/doc") << name;
        EXPECT_EQ(link_.currentCaption, Gbk("查看网页版百科知识(&W)...")) << name;
        ASSERT_EQ(messages_.shown.size(), 1u) << name;
        EXPECT_EQ(messages_.shown[0].kind, MessageKind::Warning) << name;
        EXPECT_EQ(messages_.shown[0].message,
                  Gbk("无法连接百科网站（") + reason + Gbk("），请检查网络后重试。"))
            << name;
        EXPECT_EQ(busyCursor_.shows, 1) << name;
        // Not busy means that every show was matched by a restore.
        EXPECT_FALSE(busyCursor_.busy()) << name;
    }

    std::unique_ptr<HttpTestServer> server_ = std::make_unique<HttpTestServer>();
    FakeEventPump events_;
    CurlHttpClient client_{events_};
    int fetches_ = 0;
    FakeTextBox extensionBox_;
    FakeTextBox annotationBox_;
    FakeLinkLabel link_;
    ScriptedMessageBoxes messages_;
    EncyclopediaCache cache_;
    RecordingLauncher launcher_;
    FakeBusyCursor busyCursor_;
    EncyclopediaContext context_{
        extensionBox_, annotationBox_, link_,
        messages_,     cache_,         [this](const Text& url) { return Fetch(url); },
        launcher_,     busyCursor_,    ""};
};

TEST_F(EncyclopediaNetworkTest, AFailedRequestLeavesEverythingAndWarns) {
    const std::string whole = HttpTestServer::Response(kAnswer);
    struct Case {
        const char* name;
        HttpTestServer::Reply reply;
        Text reason;
    };
    // A quiet peer sends nothing at all. The cut body lacks its last 10 bytes, so the
    // Content-Length is never reached.
    const Case cases[] = {
        {"a quiet peer", {{}, 0, true}, Gbk("连接超时")},
        {"status 500",
         {{HttpTestServer::Response(kAnswer, "500 Internal Server Error")}},
         Gbk("服务器返回错误 500")},
        {"a cut body", {{whole.substr(0, whole.size() - 10)}}, Gbk("响应不完整")},
    };
    for (const Case& c : cases) {
        server_->setReply(c.reply);
        messages_.shown.clear();
        // The counters are reset so that each call is judged on its own shows and restores.
        busyCursor_ = {};
        AskEncyclopedia(context_);
        ExpectUntouchedAndWarned(c.reason, c.name);

        // Not cached: the link asks again, and opens nothing.
        messages_.shown.clear();
        busyCursor_ = {};
        OpenEncyclopediaLink(context_);
        ExpectUntouchedAndWarned(c.reason, c.name);
        EXPECT_TRUE(launcher_.opened.empty()) << c.name;
    }
    // Three cases times two presses; a failure caches nothing, so each press fetches again.
    EXPECT_EQ(fetches_, 6);
    EXPECT_EQ(server_->requests().size(), 6u);
}

TEST_F(EncyclopediaNetworkTest, ARefusedConnectionWarnsAndARetryAfterTheServerIsBackCaches) {
    const int port = UnusedPort();
    // Closing the server while holding its port number leaves a connection to that port refused.
    server_.reset();
    context_.host = "127.0.0.1:" + std::to_string(port);
    AskEncyclopedia(context_);
    ExpectUntouchedAndWarned(Gbk("无法连接服务器"), "refused");

    // The same port, so `context_.host` stays valid for the retry.
    server_ = std::make_unique<HttpTestServer>(port);
    server_->setReply({{HttpTestServer::Response(kAnswer)}});
    messages_.shown.clear();
    AskEncyclopedia(context_);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(server_->requests().size(), 1u);
    EXPECT_EQ(annotationBox_.value, "Excel sheet");
    EXPECT_EQ(cache_.keyword, "xls");
    EXPECT_EQ(cache_.link, "http://wiki.example/xls");
    EXPECT_EQ(link_.currentAddress, "http://wiki.example/xls");
    AskEncyclopedia(context_);
    // Two fetches: the refused one and the successful one. The third press is answered from the
    // cache.
    EXPECT_EQ(fetches_, 2);  // the answer is cached now
}

TEST_F(EncyclopediaNetworkTest, AWholeAnswerWithoutTagsIsCached) {
    server_->setReply({{HttpTestServer::Response("no tags here")}});
    AskEncyclopedia(context_);
    EXPECT_TRUE(messages_.shown.empty());
    // A whole answer without tags empties the box and the address, yet it still counts as an
    // answer and is cached under "xls".
    EXPECT_EQ(annotationBox_.value, "");
    EXPECT_EQ(cache_.keyword, "xls");
    EXPECT_EQ(link_.currentAddress, "");
    AskEncyclopedia(context_);
    EXPECT_EQ(fetches_, 1);
}

TEST_F(EncyclopediaNetworkTest, APressDuringASlowAnswerStartsNoSecondRequest) {
    const std::string whole = HttpTestServer::Response(kAnswer);
    // The answer is split at byte 40, with a 100 ms pause in between, which is well under the 300
    // ms limit.
    server_->setReply({{whole.substr(0, 40), whole.substr(40)}, 100});  // within the time-out
    bool busyDuringWait = false;
    // The third dispatch happens while the first fetch is still waiting, and the busy cursor is
    // checked at that moment.
    events_.onDispatch[3] = [&] {
        busyDuringWait = busyCursor_.busy();
        AskEncyclopedia(context_);
        OpenEncyclopediaLink(context_);
    };
    // The link press fetches, because the cache's keyword "doc" differs from the box's "xls".
    OpenEncyclopediaLink(context_);
    EXPECT_GE(events_.dispatches, 3);
    EXPECT_TRUE(busyDuringWait);
    EXPECT_FALSE(busyCursor_.busy());
    EXPECT_EQ(busyCursor_.shows, 1);
    EXPECT_EQ(fetches_, 1);
    EXPECT_EQ(server_->requests().size(), 1u);
    // Only the outer press opened anything, using the freshly fetched link.
    EXPECT_EQ(launcher_.opened, std::vector<Text>{"http://wiki.example/xls"});
    // The link press fetched without writing the box, and the nested presses did nothing.
    EXPECT_EQ(annotationBox_.value, "my own note");  // the press during the wait did nothing
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(link_.currentCaption, Gbk("查看网页版百科知识(&W)..."));

    // Pressed after the wait, the button works again.
    AskEncyclopedia(context_);
    // The answer was cached by the link press, so this press fills the box from it.
    EXPECT_EQ(annotationBox_.value, "Excel sheet");
}

}  // namespace
}  // namespace kavrun::testing
