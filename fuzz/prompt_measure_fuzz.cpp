// The prompt's measuring: any text and any limit end with numbers that fit
// the fixed pitch, and the simple cases give exactly the rows and width that
// the pitch gives.

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>

#include "fuzz_support.h"
#include "inputdlg/prompt_layout.h"

namespace kavrun::fuzz {
namespace {

struct Request {
    int limit = 466;
    bool wrap = true;
    Text text;
};

// "LIMIT[u]" 0x1F TEXT, where "u" asks for no wrapping; otherwise the whole
// input is the text, measured at the dialog's designed width.
Request ReadRequest(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> pieces = Pieces(data, size);
    Request request;
    if (pieces.size() < 2) {
        request.text = pieces[0];
        return request;
    }
    const std::string& head = pieces[0];
    long long limit = 0;
    if (std::from_chars(head.data(), head.data() + head.size(), limit).ec == std::errc()) {
        request.limit = static_cast<int>(std::clamp<long long>(limit, INT_MIN, INT_MAX));
    }
    request.wrap = head.find('u') == std::string::npos;
    request.text = pieces[1];
    return request;
}

// "\r\n" pairs met stepping one GBK character at a time.
long long CountLineBreaks(std::string_view text) {
    long long count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, 2) == "\r\n") {
            ++count;
            i += 2;
        } else {
            i += (text::isLeadByte(text[i]) && i + 1 < text.size()) ? 2 : 1;
        }
    }
    return count;
}

bool IsOneSimpleLine(std::string_view text) {
    for (const char c : text) {
        if (c == '\r' || c == '\n' || c == '\x1A' || text::isLeadByte(c)) {
            return false;
        }
    }
    return true;
}

void CheckOccurrences(std::string_view text) {
    const Occurrences breaks = FindAllOccurrences(text, "\r\n");
    KAVRUN_FUZZ_CHECK(breaks.count == static_cast<int>(breaks.positions.size()), Hex(text));
    KAVRUN_FUZZ_CHECK(breaks.count == CountLineBreaks(text), Hex(text));
    long long previousEnd = 1;
    for (const long long position : breaks.positions) {
        KAVRUN_FUZZ_CHECK(position >= previousEnd, Hex(text));
        KAVRUN_FUZZ_CHECK(text.substr(static_cast<std::size_t>(position - 1), 2) == "\r\n",
                          Hex(text));
        previousEnd = position + 2;
    }
}

void CheckExtent(const Request& request) {
    const std::string_view text = request.text;
    const int limit = request.limit;
    const PromptExtent extent = MeasurePromptText(text, limit, request.wrap);
    const long long lines = CountLineBreaks(text) + 1;
    const long long widestPossible = kPromptPixelsPerByte * static_cast<long long>(text.size());
    const bool wraps = request.wrap && limit > 0;
    const std::string detail = "limit " + std::to_string(limit) + " wrap " +
                               std::to_string(request.wrap) + " width " +
                               std::to_string(extent.width) + " height " +
                               std::to_string(extent.height) + "\n" + Hex(text);

    KAVRUN_FUZZ_CHECK(extent.height % kPromptPixelsPerRow == 0, detail);
    const long long rows = extent.height / kPromptPixelsPerRow;
    KAVRUN_FUZZ_CHECK(rows >= lines, detail);
    if (wraps) {
        KAVRUN_FUZZ_CHECK(rows <= lines + widestPossible / limit, detail);
        KAVRUN_FUZZ_CHECK(extent.width >= 0 && extent.width <= limit, detail);
    } else {
        // Every line is one row.
        KAVRUN_FUZZ_CHECK(rows == lines, detail);
    }
    if (!request.wrap) {
        KAVRUN_FUZZ_CHECK(extent.width >= 0 && extent.width <= widestPossible &&
                              extent.width % kPromptPixelsPerByte == 0,
                          detail);
    }
    if (IsOneSimpleLine(text)) {
        const long long width = widestPossible;
        if (wraps) {
            const long long expectedRows = width == 0 ? 1 : (width + limit - 1) / limit;
            KAVRUN_FUZZ_CHECK(rows == expectedRows, detail);
            KAVRUN_FUZZ_CHECK(extent.width == std::min<long long>(width, limit), detail);
        } else if (!request.wrap) {
            KAVRUN_FUZZ_CHECK(extent.width == width && rows == 1, detail);
        }
    }
    // A wider limit never needs more rows.
    if (wraps && limit <= INT_MAX / 2) {
        const PromptExtent wider = MeasurePromptText(text, limit * 2, true);
        KAVRUN_FUZZ_CHECK(wider.height <= extent.height, detail);
    }
    // One more "\r\n" is one more, empty, row, when it cannot join the end of
    // the text (a lead byte waiting for its trail byte, a CR before it).
    std::size_t boundary = 0;
    while (boundary < text.size()) {
        boundary += text::isLeadByte(text[boundary]) ? 2 : 1;
    }
    if (boundary == text.size() && (text.empty() || text.back() != '\r')) {
        const PromptExtent longer = MeasurePromptText(Text(text) + "\r\n", limit, request.wrap);
        KAVRUN_FUZZ_CHECK(longer.height == extent.height + kPromptPixelsPerRow, detail);
        KAVRUN_FUZZ_CHECK(longer.width == extent.width, detail);
    }
}

}  // namespace
}  // namespace kavrun::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavrun::fuzz;
    const Request request = ReadRequest(data, size);
    CheckOccurrences(request.text);
    CheckExtent(request);
    return 0;
}
