// The URL parts of a fetch: any bytes give a host without "/" or ":", a path
// that starts with "/", and a URL put together from a host, a port and a path
// gives those parts back.

#include <algorithm>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/text.h"
#include "web/http_page_fetcher.h"

namespace kavrun::fuzz {
namespace {

void CheckAnyUrl(const Text& url) {
    const Text host = UrlHost(url);
    KAVRUN_FUZZ_CHECK(host.size() <= url.size(), Hex(url));
    KAVRUN_FUZZ_CHECK(host == text::lower(host), Hex(url));
    KAVRUN_FUZZ_CHECK(text::find(host, "/") == -1 && text::find(host, ":") == -1, Hex(url));
    const Text path = UrlPath(url);
    KAVRUN_FUZZ_CHECK(!path.empty() && path.front() == '/', Hex(url));
    KAVRUN_FUZZ_CHECK(path == "/" || url.ends_with(path), Hex(url));
    UrlPort(url);
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

// True when the host's first occurrence in the URL (ASCII case ignored) is
// where it was put, after the scheme; the path is looked for from there.
bool HostFirstFoundAfterScheme(const Text& url, std::size_t schemeLength, const Text& host) {
    for (std::size_t at = 0; at < schemeLength; ++at) {
        if (EqualIgnoringAsciiCase(std::string_view(url).substr(at, host.size()), host)) {
            return false;
        }
    }
    return true;
}

// Pieces: host, path after its "/", port (two bytes; none when empty), scheme.
void CheckComposedUrl(const std::vector<std::string>& pieces) {
    if (pieces.size() < 2) {
        return;
    }
    const Text& host = pieces[0];
    if (host.empty() || text::find(host, "/") != -1 || text::find(host, ":") != -1 ||
        !EndsOnCharacterBoundary(host)) {
        return;
    }
    const Text& rest = pieces[1];
    const bool hasPort = pieces.size() > 2 && !pieces[2].empty();
    const int port = hasPort ? static_cast<int>(SmallNumber(pieces[2]) & 0xFFFF) : 80;
    static const char* const kSchemes[] = {"http://", "HTTP://", "hTtP://", ""};
    const std::string scheme = pieces.size() > 3 && !pieces[3].empty()
                                   ? kSchemes[static_cast<unsigned char>(pieces[3][0]) % 4]
                                   : "http://";
    const Text url =
        scheme + host + (hasPort ? ":" + std::to_string(port) : std::string()) + "/" + rest;
    if (!HostFirstFoundAfterScheme(url, scheme.size(), host)) {
        return;
    }
    KAVRUN_FUZZ_CHECK(UrlHost(url) == text::lower(host), Hex(url));
    KAVRUN_FUZZ_CHECK(UrlPort(url) == port, Hex(url));
    KAVRUN_FUZZ_CHECK(UrlPath(url) == "/" + rest, Hex(url));
}

}  // namespace
}  // namespace kavrun::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavrun::fuzz;
    CheckAnyUrl(kavrun::Text(reinterpret_cast<const char*>(data), size));
    CheckComposedUrl(Pieces(data, size));
    return 0;
}
