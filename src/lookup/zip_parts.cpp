/*
 * Finds entry names in a zip's first bytes by walking every local entry header and every central
 * directory header found there and reading the name each one records. A match on the prefix
 * anywhere settles the search. Failing that, the whole file proves absence, and a partial read
 * falls back on the first entry: a first name outside the office package parts means no such part,
 * and anything else leaves it unknown.
 */
#include "lookup/zip_parts.h"

#include <algorithm>
#include <cstdint>

namespace kavrun {

namespace {

constexpr std::string_view kLocalHeader("PK\x03\x04", 4);
constexpr std::string_view kCentralHeader("PK\x01\x02", 4);
constexpr std::size_t kLocalNameAt = 30;
constexpr std::size_t kCentralNameAt = 46;

// NameAt calls this only after checking that the fixed header, which holds both bytes, lies within
// the bytes.
std::size_t Little16(std::string_view bytes, std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// The name of the entry whose header starts at `at`, or empty when the bytes
// end before it does.
std::string_view NameAt(std::string_view bytes, std::size_t at, std::size_t lengthAt,
                        std::size_t nameAt) {
    if (at + nameAt > bytes.size()) {
        return {};
    }
    const std::size_t length = Little16(bytes, at + lengthAt);
    if (at + nameAt + length > bytes.size()) {
        return {};
    }
    return bytes.substr(at + nameAt, length);
}

bool IsPackagePart(std::string_view name) {
    constexpr std::string_view kPackageNames[] = {
        "[Content_Types].xml", "_rels/", "docProps/", "customXml/", "word/", "xl/", "ppt/"};
    return std::any_of(std::begin(kPackageNames), std::end(kPackageNames),
                       [&](std::string_view part) { return name.starts_with(part); });
}

bool AnyNameStartsWith(std::string_view bytes, std::string_view header, std::size_t lengthAt,
                       std::size_t nameAt, std::string_view prefix) {
    // Resumes after each signature found, so every header in the bytes is tried, including one cut
    // off at the end, which gives an empty name.
    for (std::size_t at = bytes.find(header); at != std::string_view::npos;
         at = bytes.find(header, at + header.size())) {
        if (NameAt(bytes, at, lengthAt, nameAt).starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

}  // namespace

PartSearch FindZipPart(std::string_view head, bool wholeFile, std::string_view prefix) {
    // Both the entries' own headers and the directory at the end name the
    // parts; either may be in the bytes read.
    if (AnyNameStartsWith(head, kLocalHeader, 26, kLocalNameAt, prefix) ||
        AnyNameStartsWith(head, kCentralHeader, 28, kCentralNameAt, prefix)) {
        return PartSearch::Found;
    }
    if (wholeFile) {
        return PartSearch::Absent;
    }
    // An empty name, from bytes that do not start with a local header or a cut-off one, leaves the
    // answer unknown.
    const std::string_view first =
        head.starts_with(kLocalHeader) ? NameAt(head, 0, 26, kLocalNameAt) : std::string_view();
    return !first.empty() && !IsPackagePart(first) ? PartSearch::Absent : PartSearch::Unknown;
}

}  // namespace kavrun
