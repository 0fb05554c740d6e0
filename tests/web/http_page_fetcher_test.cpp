/*
 * Checks the HTTP side of the encyclopedia: splitting a URL into host, port and path, then
 * FetchPage and FetchPageResult against a local test server through CurlHttpClient. FetchPage
 * returns only the body, while FetchPageResult also says whether the request failed and why, so a
 * complete answer can be told from a cut or refused one. A fake event pump counts the dispatches
 * made while waiting for data, and a fetch nested inside one of them must still work. An optional
 * argument block lets a caller give the method, headers and body, and get the final headers and
 * the raw reply back.
 */
#include "web/http_page_fetcher.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/literal.h"
#include "support/fakes.h"
#include "support/http_test_server.h"

namespace kavrun::testing {
namespace {

TEST(UrlParts, HostPortAndPath) {
    struct Case {
        Text url;
        Text host;
        int port;
        Text path;
    };
    const Case cases[] = {
        {"http://Srv:8080/a/b?x=1", "srv", 8080, "/a/b?x=1"},
        {"srv/a/b", "srv", 80, "/a/b"},
        {"HTTP://srv", "srv", 80, "/"},
        {"http://srv:", "srv", 0, "/"},
        {"http://srv:8o80/", "srv", 8, "/"},
        {"https://srv/p", "https", 0, "//srv/p"},
        {"http://p/x", "p", 80, "//p/x"},
        {"http://srv:\xA3\xB8\xA3\xB1/q", "srv", 81, "/q"},  // full-width digits
        {"", "", 80, "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UrlHost(c.url), c.host) << c.url;
        EXPECT_EQ(UrlPort(c.url), c.port) << c.url;
        EXPECT_EQ(UrlPath(c.url), c.path) << c.url;
    }
}

class FetchPageTest : public ::testing::Test {
  protected:
    Text Url(const Text& path) const { return "http://" + server_.address() + path; }

    HttpTestServer server_;
    FakeEventPump events_;
    // Declared after events_ because the client is built with a reference to that pump.
    CurlHttpClient client_{events_};
};

// The exact default Accept header sent when the caller gives none.
constexpr char kAccept[] =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";

// A GET sends the path as given, escapes untouched, then the default Accept, its own URL as
// Referer and Accept-Language in that order, with a fixed User-Agent and no Content-Type.
TEST_F(FetchPageTest, GetSendsThePathAsGivenAndTheThreeHeaders) {
    server_.setReply({{HttpTestServer::Response("<text>hello</text>")}});
    const Text url = Url("/s?cl=3&wd=d%20oc");
    EXPECT_EQ(FetchPage(client_, events_, url), "<text>hello</text>");
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0];
    EXPECT_EQ(request.rfind("GET /s?cl=3&wd=d%20oc HTTP/1.1\r\n", 0), 0u) << request;
    const std::string block =
        std::string(kAccept) + "Referer: " + url + "\r\nAccept-Language: zh-cn\r\n";
    EXPECT_NE(request.find(block), std::string::npos) << request;
    EXPECT_NE(request.find("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"),
              std::string::npos);
    EXPECT_EQ(request.find("Content-Type"), std::string::npos);
}

// A caller header named "accept" in any case replaces the default, so no image/gif list reaches
// the server; the method is upper-cased in place and the headers come back with the other defaults
// appended.
TEST_F(FetchPageTest, CallerHeadersSuppressTheirDefaultsIgnoringCase) {
    Text headers = "accept: text/html\r\n";
    Text method = "get";
    FetchPage(client_, events_, Url("/"), {&method, nullptr, &headers, nullptr, nullptr});
    EXPECT_EQ(method, "GET");
    EXPECT_EQ(headers,
              "accept: text/html\r\nReferer: " + Url("/") + "\r\nAccept-Language: zh-cn\r\n");
    EXPECT_EQ(server_.requests()[0].find("image/gif"), std::string::npos);
}

// A POST keeps the method as written and adds a form Content-Type with Content-Length 7, the byte
// count of "a=1&b=2", which the returned headers also hold; raw receives the reply from its status
// line on.
TEST_F(FetchPageTest, PostKeepsTheMethodsCaseAndSendsTheBody) {
    server_.setReply({{HttpTestServer::Response("posted")}});
    Text method = "post";
    Text headers;
    const Text body = "a=1&b=2";
    Text raw;
    EXPECT_EQ(FetchPage(client_, events_, Url("/form"), {&method, nullptr, &headers, &body, &raw}),
              "posted");
    EXPECT_EQ(method, "post");
    const std::string request = server_.requests()[0];
    EXPECT_EQ(request.rfind("post /form HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(
        request.find("Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n"),
        std::string::npos);
    EXPECT_EQ(request.substr(request.size() - 7), "a=1&b=2");
    EXPECT_NE(headers.find("Content-Length: 7\r\n"), Text::npos);
    EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);

    // An empty body adds no Content-Length, and "Post" is still sent as typed.
    Text emptyPost = "Post";
    const Text nothing;
    FetchPage(client_, events_, Url("/"), {&emptyPost, nullptr, nullptr, &nothing, nullptr});
    EXPECT_EQ(server_.requests()[1].find("Content-Length"), std::string::npos);
    EXPECT_EQ(server_.requests()[1].rfind("Post / HTTP/1.1", 0), 0u);
}

// A marker every 997 bytes shows the 200 KiB body is joined in order, and at least 204800 / 512 =
// 400 dispatches show the wait keeps serving events.
TEST_F(FetchPageTest, BodiesArriveWholeAcrossManyPiecesUpToAZeroByte) {
    std::string big(200 * 1024, 'x');
    for (std::size_t i = 0; i < big.size(); i += 997) {
        big[i] = static_cast<char>('a' + i % 26);
    }
    server_.setReply({{HttpTestServer::Response(big)}});
    EXPECT_EQ(FetchPage(client_, events_, Url("/big")), big);
    EXPECT_GE(events_.dispatches, static_cast<int>(big.size() / 512));

    // The body stops at the first zero byte, even on a 404 page, leaving "before".
    server_.setReply(
        {{HttpTestServer::Response(std::string("before\0after", 12), "404 Not Found")}});
    EXPECT_EQ(FetchPage(client_, events_, Url("/nul")), "before");
}

// A refused port and an unresolvable host both give the empty text; a reply missing its last 3000
// bytes keeps its header, so 5000 - 3000 = 2000 body bytes come back.
TEST_F(FetchPageTest, FailuresGiveTheEmptyTextAndCutsGiveWhatCame) {
    EXPECT_EQ(FetchPage(client_, events_, "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/"),
              "");
    EXPECT_EQ(FetchPage(client_, events_, "http://no host here/"), "");
    const std::string full = HttpTestServer::Response(std::string(5000, 'z'));
    server_.setReply({{full.substr(0, full.size() - 3000)}});
    EXPECT_EQ(FetchPage(client_, events_, Url("/cut")), std::string(2000, 'z'));
}

// The reply comes in two pieces with a pause between; a fetch started from the pump's second
// dispatch finishes inside the outer wait, and both get the whole body.
TEST_F(FetchPageTest, EventsAreDispatchedDuringASlowBodyAndANestedFetchWorks) {
    const std::string response = HttpTestServer::Response("slow body");
    server_.setReply({{response.substr(0, response.size() - 4), "body"}, 300});
    Text nested;
    events_.onDispatch[2] = [&] { nested = FetchPage(client_, events_, Url("/nested")); };
    EXPECT_EQ(FetchPage(client_, events_, Url("/slow")), "slow body");
    EXPECT_EQ(nested, "slow body");
    EXPECT_GT(events_.dispatches, 10);
}

// FetchPageResult gives the same body as FetchPage and marks failure exactly when a reason is
// given: whole, empty, chunked or close-ended answers have none, an error status names its code, a
// short body or unfinished chunks are incomplete, and a silent peer times out.
TEST_F(FetchPageTest, TheResultTellsAFailedRequestFromAWholeAnswer) {
    const std::string full = HttpTestServer::Response(std::string(5000, 'z'));
    const std::string chunked =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    struct Case {
        const char* name;
        HttpTestServer::Reply reply;
        Text body;    // what FetchPage gives as well
        Text reason;  // empty for an answer
    };
    const Case cases[] = {
        {"whole", {{HttpTestServer::Response("<text>t</text>")}}, "<text>t</text>", ""},
        {"whole and empty", {{HttpTestServer::Response("")}}, "", ""},
        {"whole chunked", {{chunked + "5\r\nhello\r\n0\r\n\r\n"}}, "hello", ""},
        {"ended by closing", {{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nall"}}, "all", ""},
        {"a 500 page",
         {{HttpTestServer::Response("<text>oops</text>", "500 Internal Server Error")}},
         "<text>oops</text>",
         Gbk("服务器返回错误 500")},
        {"a 404 page",
         {{HttpTestServer::Response("gone", "404 Not Found")}},
         "gone",
         Gbk("服务器返回错误 404")},
        {"fewer bytes than announced",
         {{full.substr(0, full.size() - 3000)}},
         std::string(2000, 'z'),
         Gbk("响应不完整")},
        {"unfinished chunks",
         {{chunked + "5\r\nhello\r\n8\r\nwor"}},
         "hellowor",
         Gbk("响应不完整")},
        {"closed without a word", {{""}}, "", Gbk("响应不完整")},
        {"a quiet peer", {{}, 0, true}, "", Gbk("连接超时")},
    };
    FetchArguments shortWait;
    // Keeps the quiet-peer case short.
    shortWait.timeoutMs = 300;
    for (const Case& c : cases) {
        server_.setReply(c.reply);
        const FetchResult result = FetchPageResult(client_, events_, Url("/"), shortWait);
        EXPECT_EQ(result.body, c.body) << c.name;
        EXPECT_EQ(result.failed, !c.reason.empty()) << c.name;
        EXPECT_EQ(result.reason, c.reason) << c.name;
    }
}

// A refused connection, an empty host and an unresolvable name all report the same cannot-connect
// reason, with an empty body.
TEST_F(FetchPageTest, NoConnectionIsAFailureWithItsReason) {
    const Text cannotConnect = Gbk("无法连接服务器");
    const FetchResult refused = FetchPageResult(
        client_, events_, "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/s");
    EXPECT_TRUE(refused.failed);
    EXPECT_EQ(refused.reason, cannotConnect);
    EXPECT_EQ(refused.body, "");
    const FetchResult noHost = FetchPageResult(client_, events_, "http:///s");
    EXPECT_TRUE(noHost.failed);
    EXPECT_EQ(noHost.reason, cannotConnect);
    const FetchResult unresolvable = FetchPageResult(client_, events_, "http://host.invalid/s");
    EXPECT_TRUE(unresolvable.failed);
    EXPECT_EQ(unresolvable.reason, cannotConnect);
}

// Drives a session directly: with all three timeouts at 300, reading from a peer that never
// answers returns 0 bytes well within 5 seconds, and a second close is accepted.
TEST_F(FetchPageTest, AQuietPeerEndsTheReadAfterTheTimeOut) {
    server_.setReply({{}, 0, true});
    const auto session = client_.newSession();
    ASSERT_TRUE(session->openRoot("agent", std::nullopt));
    ASSERT_TRUE(session->connect("127.0.0.1", server_.port()));
    ASSERT_TRUE(session->openRequest("GET", "/", "HTTP/1.1"));
    session->setTimeouts(300, 300, 300);
    ASSERT_TRUE(session->send("Accept: */*\r\n", ""));
    const auto start = std::chrono::steady_clock::now();
    char buffer[512];
    EXPECT_EQ(session->read(buffer, sizeof(buffer)), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    session->close();
    session->close();
}

}  // namespace
}  // namespace kavrun::testing
