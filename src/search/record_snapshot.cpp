#include "search/record_snapshot.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace kavrun {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;

// Whether the record whose zero-ended texts start at `record` holds the
// needle at a character of its extension or of its annotation.
bool Holds(const char* record, std::string_view foldedNeedle) {
    const std::string_view extension(record);
    const std::string_view annotation(record + extension.size() + 1);
    return text::find(extension, foldedNeedle) != -1 || text::find(annotation, foldedNeedle) != -1;
}

std::string_view UpToZero(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

}  // namespace

bool RecordSnapshot::Load(ExtensionDatabase& database) {
    // The blocks held now are filled again rather than given back and taken
    // anew: a reload after every change then costs no fresh memory.
    std::vector<Block> spare;
    spare.swap(blocks_);
    std::reverse(spare.begin(), spare.end());
    starts_.clear();
    const long long count = database.RecordCount();
    starts_.reserve(static_cast<std::size_t>(std::max(count, 0LL)));
    const bool read = database.ReadRecords(
        1, count, [this, &spare](long long, const Text& extension, const Text& annotation) {
            append(extension, annotation, spare);
        });
    if (!read) {
        Clear();
        return false;
    }
    starts_.shrink_to_fit();
    return true;
}

void RecordSnapshot::append(const Text& storedExtension, const Text& storedAnnotation,
                            std::vector<Block>& spare) {
    // A text is its bytes up to the first zero byte; the program stores none,
    // a file written elsewhere might.
    const std::string_view extension = UpToZero(storedExtension);
    const std::string_view annotation = UpToZero(storedAnnotation);
    const std::size_t size = extension.size() + annotation.size() + 2;
    if (blocks_.empty() || blocks_.back().bytes.capacity() - blocks_.back().bytes.size() < size) {
        Block block;
        if (!spare.empty()) {
            block = std::move(spare.back());
            spare.pop_back();
            block.bytes.clear();
        }
        block.bytes.reserve(std::max(kBlockSize, size));
        block.firstRecord = starts_.size();
        blocks_.push_back(std::move(block));
    }
    std::string& bytes = blocks_.back().bytes;
    starts_.push_back(static_cast<std::uint32_t>(bytes.size()));
    bytes += text::upper(extension);
    bytes.push_back('\0');
    bytes += text::upper(annotation);
    bytes.push_back('\0');
}

void RecordSnapshot::Clear() {
    std::vector<Block>().swap(blocks_);
    std::vector<std::uint32_t>().swap(starts_);
}

std::size_t RecordSnapshot::ByteSize() const {
    std::size_t size = starts_.capacity() * sizeof(std::uint32_t);
    for (const Block& block : blocks_) {
        size += block.bytes.capacity();
    }
    return size;
}

std::vector<std::string_view> RecordSnapshot::Blocks() const {
    std::vector<std::string_view> views;
    for (const Block& block : blocks_) {
        views.emplace_back(block.bytes);
    }
    return views;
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
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
        findInBlock(block, folded, found);
    }
    return found;
}

// A plain byte search finds every place the needle could be; a place is only
// a match when it starts at a character of its text, which the
// character-aware find decides for the record that holds it.
void RecordSnapshot::findInBlock(std::size_t block, std::string_view foldedNeedle,
                                 std::vector<long long>& found) const {
    const std::string& bytes = blocks_[block].bytes;
    const auto first = starts_.begin() + static_cast<std::ptrdiff_t>(blocks_[block].firstRecord);
    const auto last =
        block + 1 < blocks_.size()
            ? starts_.begin() + static_cast<std::ptrdiff_t>(blocks_[block + 1].firstRecord)
            : starts_.end();
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* from = begin;
    auto next = first;
    while (from < end) {
        const void* hit = memmem(from, static_cast<std::size_t>(end - from), foldedNeedle.data(),
                                 foldedNeedle.size());
        if (hit == nullptr) {
            return;
        }
        const auto offset = static_cast<std::uint32_t>(static_cast<const char*>(hit) - begin);
        next = std::upper_bound(next, last, offset);
        const auto record = next - 1;
        if (Holds(begin + *record, foldedNeedle)) {
            found.push_back(static_cast<long long>(record - starts_.begin()) + 1);
        }
        from = next == last ? end : begin + *next;
    }
}

}  // namespace kavrun
