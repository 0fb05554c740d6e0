/*
 * Builds the search URL from the typed extension, fetches it through the context's fetch function,
 * cuts the link and the summary out of the answer and keeps them in the shared cache, keyed by the
 * extension text. QueryEncyclopedia is the common path. The two press handlers wrap it in a
 * PressScope, so a press that arrives while the fetch dispatches window events is dropped. The
 * annotation box or the browser then takes the cached result, and ForgetArticleOfOtherExtension
 * clears the link's address whenever the box no longer matches the cache key.
 */
#include "web/encyclopedia.h"

#include "platform/literal.h"
#include "platform/web_address.h"

#ifndef KAVRUN_ENCYCLOPEDIA_HOST
// Can be set at build time with -D; DefaultEncyclopediaHost returns it.
#define KAVRUN_ENCYCLOPEDIA_HOST "encyclopedia.example.org"
#endif

namespace kavrun {

namespace {

constexpr char kLauncher[] = "xdg-open";

// The RFC 3986 unreserved set; every other byte, each byte of a GBK character included, is
// escaped.
bool IsUnreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' || byte == '~';
}

Text PercentEncoded(const Text& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    Text encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char character : bytes) {
        const auto byte = static_cast<unsigned char>(character);
        if (IsUnreserved(byte)) {
            encoded.push_back(character);
        } else {
            encoded.push_back('%');
            // High nibble first, upper-case: byte 0x2F gives "%2F" and byte 0xC4 gives "%C4".
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

// Marks a press as running for its own lifetime.
class PressScope {
  public:
    explicit PressScope(EncyclopediaContext& context) : context_(context) {
        context_.pressRunning = true;
    }
    // Runs on every exit from the handler, early returns included, so a later press is never
    // locked out.
    ~PressScope() { context_.pressRunning = false; }
    PressScope(const PressScope&) = delete;
    PressScope& operator=(const PressScope&) = delete;

  private:
    EncyclopediaContext& context_;
};

FetchResult FetchShowingBusy(EncyclopediaContext& context, const Text& url) {
    // The scope spans exactly the fetch, so the busy cursor covers the request and not the parsing
    // after it.
    const BusyCursorScope busy(context.busyCursor);
    return context.fetch(url);
}

}  // namespace

const Text& DefaultEncyclopediaHost() {
    static const Text host = KAVRUN_ENCYCLOPEDIA_HOST;
    return host;
}

Text EncyclopediaUrl(const Text& host, const Text& extension) {
    return "http://" + host + "/s?cl=3&wd=" + PercentEncoded(extension);
}

Text TagValue(const Text& response, const Text& startTag, const Text& endTag) {
    // Positions are 1-based and -1 when absent. Example: "<link>abc</link>" gives start 1, end 10,
    // from 7 and count 3, so "abc"; an end tag before the start tag makes count non-positive and
    // the result empty.
    const long long start = text::find(response, startTag, 1, true);
    const long long end = text::find(response, endTag, 1, true);
    const long long from = start + text::length(startTag);
    const long long count = end - start - text::length(startTag);
    if (count <= 0 || from < 1 || from > text::length(response)) {
        return {};
    }
    return text::middle(response, from, count);
}

QueryEnd QueryEncyclopedia(EncyclopediaContext& context, bool openBrowser) {
    // Checked before the caption changes, so an empty box leaves the link's caption as it was.
    if (context.extensionBox.text().empty()) {
        context.messages.show(MessageKind::Information,
                              Gbk("请先输入扩展名再单击链接或百科知识按钮！"));
        return QueryEnd::NoExtension;
    }
    static const Text viewCaption = Gbk("查看网页版百科知识(&W)...");
    if (openBrowser) {
        context.link.setCaption(Gbk("正在进入百科网页..."));
    }
    const Text extension = context.extensionBox.text();
    EncyclopediaCache& cache = context.cache;
    // Exact text comparison: "TXT" typed after "txt" fetches again.
    if (cache.keyword != extension) {
        const FetchResult answer =
            FetchShowingBusy(context, EncyclopediaUrl(context.host, extension));
        if (answer.failed) {
            // Not cached, so the next press asks again.
            context.link.setCaption(viewCaption);
            context.messages.show(MessageKind::Warning, Gbk("无法连接百科网站（") + answer.reason +
                                                            Gbk("），请检查网络后重试。"));
            return QueryEnd::Failed;
        }
        cache.link = TagValue(answer.body, "<link>", "</link>");
        cache.text = TagValue(answer.body, "<text>", "</text>");
        // The box may have changed during the download; its text now is the key.
        cache.keyword = context.extensionBox.text();
        context.link.setAddress(cache.link);
    }
    if (openBrowser) {
        // The one opening of this press; the label's mark follows it while
        // the label holds an address.
        const bool opened = OpenInBrowser(context.launcher, cache.link);
        if (!context.link.address().empty()) {
            context.link.setVisited(opened);
        }
    }
    // Reached after a cache hit as well as after a fresh answer, restoring the caption that was
    // set while the page was being entered.
    context.link.setCaption(viewCaption);
    return QueryEnd::Answered;
}

void AskEncyclopedia(EncyclopediaContext& context) {
    if (context.pressRunning) {
        return;  // pressed again while the request runs
    }
    const PressScope press(context);
    // After an empty box too: the box then shows the earlier summary.
    if (QueryEncyclopedia(context, false) != QueryEnd::Failed) {
        context.annotationBox.setText(context.cache.text);
    }
}

void OpenEncyclopediaLink(EncyclopediaContext& context) {
    if (context.pressRunning) {
        return;
    }
    const PressScope press(context);
    QueryEncyclopedia(context, true);
}

void ForgetArticleOfOtherExtension(EncyclopediaContext& context) {
    // Exact comparison, so a trailing blank or a case change clears the address until the next
    // query sets it again.
    if (context.cache.keyword != context.extensionBox.text()) {
        context.link.setAddress({});
    }
}

bool OpenInBrowser(ProcessLauncher& launcher, const Text& address) {
    // Only an address that IsWebAddress accepts reaches the launcher; otherwise false, which
    // QueryEncyclopedia passes to setVisited.
    if (!IsWebAddress(address)) {
        return false;
    }
    return launcher.start(kLauncher, {address});
}

}  // namespace kavrun
