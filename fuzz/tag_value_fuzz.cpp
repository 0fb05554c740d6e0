// The encyclopedia answer's tags: any response gives a value that is a piece
// of it, a value put between the tags comes back unchanged, and the search
// address carries any extension percent-encoded, byte for byte.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "web/encyclopedia.h"
#include "web/http_page_fetcher.h"

namespace kavrun::fuzz {
namespace {

void CheckAnyResponse(const Text& response, const Text& startTag, const Text& endTag) {
    const Text value = TagValue(response, startTag, endTag);
    KAVRUN_FUZZ_CHECK(value.empty() || response.find(value) != Text::npos,
                      Hex(startTag) + "| " + Hex(endTag) + "| " + Hex(response));
}

// Pieces: what comes before the start tag, the value, what follows the end tag.
void CheckValueBetweenTags(const std::vector<std::string>& pieces) {
    if (pieces.size() < 2) {
        return;
    }
    const Text& before = pieces[0];
    const Text& value = pieces[1];
    const Text after = pieces.size() > 2 ? pieces[2] : Text();
    for (const auto& [startTag, endTag] :
         {std::pair<Text, Text>{"<text>", "</text>"}, std::pair<Text, Text>{"<link>", "</link>"}}) {
        // The tags are found first where they were put, ASCII case ignored.
        if (text::find(before, startTag, 1, true) != -1 ||
            text::find(before, endTag, 1, true) != -1 || !EndsOnCharacterBoundary(before) ||
            text::find(value, endTag, 1, true) != -1 || !EndsOnCharacterBoundary(value)) {
            continue;
        }
        const Text response = before + startTag + value + endTag + after;
        KAVRUN_FUZZ_CHECK(TagValue(response, startTag, endTag) == value, Hex(response));
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void CheckSearchAddress(const Text& extension) {
    const Text host = DefaultEncyclopediaHost();
    const Text url = EncyclopediaUrl(host, extension);
    const Text head = "http://" + host + "/s?cl=3&wd=";
    KAVRUN_FUZZ_CHECK(url.starts_with(head), Hex(url));
    Text decoded;
    for (std::size_t i = head.size(); i < url.size(); ++i) {
        const char c = url[i];
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
                                c == '~';
        if (unreserved) {
            decoded.push_back(c);
            continue;
        }
        KAVRUN_FUZZ_CHECK(c == '%' && i + 2 < url.size() && HexDigit(url[i + 1]) >= 0 &&
                              HexDigit(url[i + 2]) >= 0,
                          Hex(url));
        decoded.push_back(static_cast<char>(HexDigit(url[i + 1]) * 16 + HexDigit(url[i + 2])));
        i += 2;
    }
    KAVRUN_FUZZ_CHECK(decoded == extension, Hex(url));
    // The fetch sends the whole query to the host and port the address names;
    // the configured host may carry a port ("127.0.0.1:18977").
    const std::size_t colon = host.find(':');
    const Text hostName = text::lower(host.substr(0, colon));
    const int port = colon == Text::npos ? 80 : std::stoi(host.substr(colon + 1));
    KAVRUN_FUZZ_CHECK(UrlHost(url) == hostName, Hex(url));
    KAVRUN_FUZZ_CHECK(UrlPort(url) == port, Hex(url));
    KAVRUN_FUZZ_CHECK(UrlPath(url) == url.substr(7 + host.size()), Hex(url));
}

}  // namespace
}  // namespace kavrun::fuzz

// The whole input is a response and an extension; its pieces are also read as
// before, value, after (see above) and as start tag, end tag, response.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavrun::fuzz;
    const kavrun::Text input(reinterpret_cast<const char*>(data), size);
    CheckAnyResponse(input, "<text>", "</text>");
    CheckAnyResponse(input, "<link>", "</link>");
    const std::vector<std::string> pieces = Pieces(data, size);
    if (pieces.size() >= 3) {
        CheckAnyResponse(pieces[2], pieces[0], pieces[1]);
    }
    CheckValueBetweenTags(pieces);
    CheckSearchAddress(input);
    return 0;
}
