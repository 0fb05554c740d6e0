#pragma once

#include "platform/http_client.h"

namespace kavrun {

// The host of a URL, lower-cased, without its port.
Text UrlHost(const Text& url);
// The port after the host's ":", as a number (0 for none); 80 without ":".
int UrlPort(const Text& url);
// The path and query from the first "/" after the host, or "/".
Text UrlPath(const Text& url);

// The optional arguments of a fetch; each text left out when null. `method`
// and `headers` are changed in place as the request is composed.
struct FetchArguments {
    Text* method = nullptr;
    const Text* proxy = nullptr;
    Text* headers = nullptr;
    const Text* body = nullptr;
    Text* rawHeaders = nullptr;
    // The connect, receive and send time-outs (tests shorten them).
    int timeoutMs = 18000;
};

// A fetch's body, as FetchPage gives it, and whether the request itself
// failed: no connection, a time-out, an error status (400 and above) or a
// body cut short. A whole answer is not a failure, however little it holds.
struct FetchResult {
    Text body;
    bool failed = false;
    // A few words for the user, in GBK; empty when the request did not fail.
    Text reason;
};

// One HTTP request; the body up to its first zero byte, or the empty text on
// any failure. Pending window events are dispatched before every read.
Text FetchPage(HttpClient& client, EventPump& events, const Text& url,
               const FetchArguments& arguments = {});

// The same request, telling a failure from an answer.
FetchResult FetchPageResult(HttpClient& client, EventPump& events, const Text& url,
                            const FetchArguments& arguments = {});

}  // namespace kavrun
