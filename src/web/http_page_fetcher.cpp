/*
 * Performs one blocking HTTP request through an HttpSession and returns its body with a failure
 * reason. UrlHost, UrlPort and UrlPath split the URL, all through HostAndPort. FetchPageResult
 * then opens the session, connects, opens the request, composes the headers, sends, and reads
 * until a read returns nothing. Every return path closes the session first. Window events are
 * dispatched before each read, so handlers can run during the wait, and FetchPage is the same call
 * keeping only the body.
 */
#include "web/http_page_fetcher.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/literal.h"

namespace kavrun {

namespace {

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr char kHttpVersion[] = "HTTP/1.1";
constexpr std::size_t kReadPiece = 512;
constexpr std::size_t kRawHeaderBuffer = 1024;
constexpr char kDefaultAccept[] =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n";

// The host, with its ":" and port when there is one.
Text HostAndPort(const Text& url) {
    if (text::find(text::left(url, 7), "http://", 1, true) == 1) {
        const long long slash = text::find(url, "/", 8, true);
        return slash == -1 ? text::middle(url, 8, text::length(url))
                           : text::middle(url, 8, slash - 8);
    }
    const long long slash = text::find(url, "/", 1, true);
    // Without the scheme, everything before the first slash.
    return slash == -1 ? url : text::left(url, slash - 1);
}

bool Contains(const Text& headers, const char* name) {
    return text::find(headers, name, 1, true) != -1;
}

FetchResult Failure(const Text& reason) {
    return {Text(), true, reason};
}

Text NoConnection() {
    return Gbk("无法连接服务器");
}

Text OtherFailure() {
    return Gbk("请求失败");
}

// The reason a request failed; empty when it did not.
Text ReasonFor(const HttpOutcome& outcome) {
    if (outcome.status >= 400) {
        return Gbk("服务器返回错误 ") + text::numberToText(outcome.status);
    }
    switch (outcome.end) {
        case HttpOutcome::End::Whole:
            return {};
        case HttpOutcome::End::NoConnection:
            return NoConnection();
        case HttpOutcome::End::TimedOut:
            return Gbk("连接超时");
        case HttpOutcome::End::Cut:
            return Gbk("响应不完整");
        case HttpOutcome::End::Failed:
            break;
    }
    // Reached for End::Failed and for any value the switch does not name.
    return OtherFailure();
}

}  // namespace

Text UrlHost(const Text& url) {
    const Text host = HostAndPort(url);
    const long long colon = text::find(host, ":", 1, true);
    // From "Ex.org:81", the text before the colon, lower-cased: "ex.org".
    return text::lower(colon == -1 ? host : text::left(host, colon - 1));
}

int UrlPort(const Text& url) {
    const Text host = HostAndPort(url);
    const long long colon = text::find(host, ":", 1, true);
    const long long port = text::toInteger(
        colon == -1 ? Text("80") : text::middle(host, colon + 1, text::length(host)));
    // Clamped so an oversized port text cannot overflow the int.
    return static_cast<int>(std::clamp<long long>(port, INT32_MIN, INT32_MAX));
}

Text UrlPath(const Text& url) {
    const long long host = text::find(url, UrlHost(url), 1, true);
    const long long slash = text::find(url, "/", host == -1 ? 1 : host, true);
    return slash == -1 ? Text("/") : text::middle(url, slash, text::length(url));
}

Text FetchPage(HttpClient& client, EventPump& events, const Text& url,
               const FetchArguments& arguments) {
    return FetchPageResult(client, events, url, arguments).body;
}

FetchResult FetchPageResult(HttpClient& client, EventPump& events, const Text& url,
                            const FetchArguments& arguments) {
    const std::unique_ptr<HttpSession> session = client.newSession();
    // The proxy is passed as the list "http=<proxy>"; no proxy gives nullopt.
    const std::optional<Text> proxyList =
        arguments.proxy != nullptr ? std::optional<Text>("http=" + *arguments.proxy) : std::nullopt;
    if (!session->openRoot(kUserAgent, proxyList)) {
        session->close();
        return Failure(OtherFailure());
    }
    if (!session->connect(UrlHost(url), UrlPort(url))) {
        session->close();
        return Failure(NoConnection());
    }
    Text method = arguments.method != nullptr ? *arguments.method : Text();
    // Any method whose upper-case is not POST becomes GET; "post" is kept as written and, not
    // being "GET", can send a body.
    if (text::upper(method) != "POST") {
        method = "GET";
    }
    if (arguments.method != nullptr) {
        *arguments.method = method;
    }
    if (!session->openRequest(method, UrlPath(url), kHttpVersion)) {
        session->close();
        return Failure(OtherFailure());
    }
    session->setTimeouts(arguments.timeoutMs, arguments.timeoutMs, arguments.timeoutMs);

    Text headers = arguments.headers != nullptr ? *arguments.headers : Text();
    // Each default is appended only when the caller's headers lack that name, so a caller's own
    // Accept or Referer wins.
    if (!Contains(headers, "Accept: ")) {
        headers += kDefaultAccept;
    }
    if (!Contains(headers, "Referer: ")) {
        headers += "Referer: " + url + "\r\n";
    }
    if (!Contains(headers, "Accept-Language: ")) {
        headers += "Accept-Language: zh-cn\r\n";
    }
    const Text body = arguments.body != nullptr ? *arguments.body : Text();
    // A GET never sends a body, and an empty body adds neither Content-Type nor Content-Length.
    const bool sendsBody = method != "GET" && !body.empty();
    if (sendsBody) {
        headers += "Content-Type: application/x-www-form-urlencoded\r\n";
        headers += "Content-Length: " + text::numberToText(text::length(body)) + "\r\n";
    }
    if (arguments.headers != nullptr) {
        *arguments.headers = headers;
    }
    session->send(headers, sendsBody ? body : Text());

    std::string received;
    // Starts at 1 only to enter the loop; a read of 0 bytes ends it.
    std::size_t count = 1;
    while (count > 0) {
        std::array<char, kReadPiece> piece{};
        // Lets window events run while the request waits; this is how a second press can arrive
        // during a fetch.
        events.dispatchPending();
        count = session->read(piece.data(), piece.size());
        received.append(piece.data(), count);
    }
    if (arguments.rawHeaders != nullptr) {
        *arguments.rawHeaders = text::bytesToText(session->rawHeaders(kRawHeaderBuffer));
    }
    // An error status outranks how the transfer ended: a 404 that arrived whole is still a
    // failure.
    const Text reason = ReasonFor(session->outcome());
    session->close();
    return {text::bytesToText(received), !reason.empty(), reason};
}

}  // namespace kavrun
