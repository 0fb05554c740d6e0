#include "search/record_snapshot.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace kavrun {

namespace {

// The first of the zero-ended texts that start at `at`.
std::string_view TextAt(std::string_view bytes, std::size_t at) {
    return bytes.substr(at, bytes.find('\0', at) - at);
}

}  // namespace

bool RecordSnapshot::Load(ExtensionDatabase& database) {
    Clear();
    const long long count = database.RecordCount();
    starts_.reserve(static_cast<std::size_t>(std::max(count, 0LL)));
    const bool read = database.ReadRecords(
        1, count, [this](long long, const Text& extension, const Text& annotation) {
            starts_.push_back(bytes_.size());
            bytes_ += text::upper(extension);
            bytes_.push_back('\0');
            bytes_ += text::upper(annotation);
            bytes_.push_back('\0');
        });
    if (!read) {
        Clear();
        return false;
    }
    bytes_.shrink_to_fit();
    return true;
}

void RecordSnapshot::Clear() {
    std::string().swap(bytes_);
    std::vector<std::size_t>().swap(starts_);
}

std::size_t RecordSnapshot::ByteSize() const {
    return bytes_.capacity() + starts_.capacity() * sizeof(std::size_t);
}

bool RecordSnapshot::Holds(std::size_t record, std::string_view foldedNeedle) const {
    const std::string_view extension = TextAt(bytes_, starts_[record]);
    const std::string_view annotation = TextAt(bytes_, starts_[record] + extension.size() + 1);
    return text::find(extension, foldedNeedle) != -1 || text::find(annotation, foldedNeedle) != -1;
}

std::vector<long long> RecordSnapshot::Find(std::string_view needle) const {
    std::vector<long long> found;
    if (needle.empty()) {
        found.resize(starts_.size());
        std::iota(found.begin(), found.end(), 1LL);
        return found;
    }
    if (needle.find('\0') != std::string_view::npos) {
        return found;  // no stored text holds a zero byte
    }
    const Text folded = text::upper(needle);
    // A plain byte search finds every place the needle could be; a place is
    // only a match when it starts at a character of its text, which the
    // character-aware find decides for the record that holds it.
    const char* const begin = bytes_.data();
    const char* const end = begin + bytes_.size();
    const char* from = begin;
    auto nextStart = starts_.begin();
    while (from < end) {
        const void* hit =
            memmem(from, static_cast<std::size_t>(end - from), folded.data(), folded.size());
        if (hit == nullptr) {
            break;
        }
        const auto offset = static_cast<std::size_t>(static_cast<const char*>(hit) - begin);
        nextStart = std::upper_bound(nextStart, starts_.end(), offset);
        const auto record = static_cast<std::size_t>(nextStart - starts_.begin()) - 1;
        if (Holds(record, folded)) {
            found.push_back(static_cast<long long>(record) + 1);
        }
        from = nextStart == starts_.end() ? end : begin + *nextStart;
    }
    return found;
}

}  // namespace kavrun
