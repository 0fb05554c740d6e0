#pragma once

#include <functional>

#include "platform/busy_cursor.h"
#include "platform/process_launcher.h"
#include "platform/seams.h"
#include "web/encyclopedia_cache.h"
#include "web/http_page_fetcher.h"

namespace kavrun {

struct EncyclopediaContext {
    TextBox& extensionBox;
    TextBox& annotationBox;
    LinkLabel& link;
    MessageBoxes& messages;
    EncyclopediaCache& cache;
    // Fetches a page by URL, telling a failed request from an answer.
    std::function<FetchResult(const Text& url)> fetch;
    ProcessLauncher& launcher;
    // Shown over the window while a request runs.
    BusyCursor& busyCursor;
    // The search endpoint's host, with an optional ":port".
    Text host;
    // Set while a press is handled: a press during its wait is ignored.
    bool pressRunning = false;
};

// The host the program was built with.
const Text& DefaultEncyclopediaHost();

// "http://" + host + "/s?cl=3&wd=" + the extension, its bytes percent-encoded.
Text EncyclopediaUrl(const Text& host, const Text& extension);

// The bytes between the first start tag and the first end tag (ASCII case
// ignored, GBK characters stepped over); empty when that makes no sense.
Text TagValue(const Text& response, const Text& startTag, const Text& endTag);

enum class QueryEnd {
    NoExtension,  // the extension box was empty: an information box, nothing else
    Failed,       // the request failed: a warning; cache and address as they were
    Answered,     // the cache holds the answer, fetched now or earlier
};

// Queries the encyclopedia for the typed extension unless the cache holds it
// (the busy cursor shows while the request runs), sets the link's address
// and caption, and opens the article when asked.
QueryEnd QueryEncyclopedia(EncyclopediaContext& context, bool openBrowser);
// The two presses; each does nothing while a press is still being handled,
// so a press during a request's wait starts no second request.
// The button: the summary in the annotation box, unless the request failed.
void AskEncyclopedia(EncyclopediaContext& context);
// The link: the query, which opens the article once.
void OpenEncyclopediaLink(EncyclopediaContext& context);
// The typed extension changed: the link keeps the address of the cached
// article only while the typed text is exactly the extension the article
// belongs to (ASCII case and blanks count).
void ForgetArticleOfOtherExtension(EncyclopediaContext& context);
// Hands an http or https address to the desktop's launcher as one argument.
bool OpenInBrowser(ProcessLauncher& launcher, const Text& address);

}  // namespace kavrun
