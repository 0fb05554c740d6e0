/*
 * Holds every record's folded texts in append-only blocks, indexed by slot: starts_, slotIds_ and
 * live_ grow together, one entry per slot, and each Block notes its first slot so a slot's block
 * is found by binary search. Load appends in id order and marks those slots as ordered. Update
 * releases a record's old slot and appends a new one to the tail, found through tail_, while
 * order_ keeps the ids sorted for numbering. Find scans each block with a byte search and confirms
 * hits with the character-aware find; compact rebuilds once released slots pile up.
 */
#include "search/record_snapshot.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kavrun {

namespace {

// One mebibyte per block; a record larger than that gets a block of its own size.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

// Whether the record whose zero-ended texts start at `record` holds the
// needle at a character of its extension or of its annotation.
bool RecordHolds(const char* record, std::string_view foldedNeedle) {
    // The view stops at the extension's zero byte, and the annotation begins just after it.
    const std::string_view extension(record);
    const std::string_view annotation(record + extension.size() + 1);
    return text::find(extension, foldedNeedle) != -1 || text::find(annotation, foldedNeedle) != -1;
}

std::string_view UpToZero(std::string_view text) {
    // With no zero byte find gives npos, and substr then keeps the whole text.
    return text.substr(0, text.find('\0'));
}

}  // namespace

bool RecordSnapshot::Load(ExtensionDatabase& database) {
    // Cleared first, and again on failure, so a failed read leaves nothing half loaded.
    Clear();
    const bool read = database.ReadIdentifiedRecords(
        [this](RecordId id, std::string_view extension, std::string_view annotation) {
            append(id, extension, annotation);
            order_.push_back(id);
        });
    if (!read) {
        Clear();
        return false;
    }
    // Every slot loaded here counts as ordered; slotOf's binary search over them relies on the ids
    // arriving ascending.
    ordered_ = starts_.size();
    return true;
}

void RecordSnapshot::Update(ExtensionDatabase& database, const std::vector<RecordId>& ids) {
    for (const RecordId id : ids) {
        // The record is read before its old slot is let go; a failed read still drops the old slot
        // and the id from order_.
        const std::optional<RecordTexts> stored = database.ReadTextsOf(id);
        const std::ptrdiff_t slot = slotOf(id);
        if (slot >= 0) {
            release(static_cast<std::size_t>(slot));
        }
        const auto place = std::lower_bound(order_.begin(), order_.end(), id);
        const bool held = place != order_.end() && *place == id;
        if (!stored) {
            if (held) {
                order_.erase(place);
            }
            continue;
        }
        if (!held) {
            order_.insert(place, id);
        }
        // The tail entry points at the slot index that the append below takes.
        tail_[id] = starts_.size();
        append(id, stored->extension, stored->annotation);
    }
    // With 100000 slots, compaction starts once more than 25000 are released; small snapshots wait
    // until more than 4096 are released.
    if (released_ > std::max<std::size_t>(4096, starts_.size() / 4)) {
        compact();
    }
}

std::ptrdiff_t RecordSnapshot::slotOf(RecordId id) const {
    // Tail slots are looked up first; a released tail slot is never found, since release erases
    // its entry.
    if (const auto found = tail_.find(id); found != tail_.end()) {
        return static_cast<std::ptrdiff_t>(found->second);
    }
    const auto end = slotIds_.begin() + static_cast<std::ptrdiff_t>(ordered_);
    const auto found = std::lower_bound(slotIds_.begin(), end, id);
    // An ordered slot that was released reads as absent.
    if (found == end || *found != id ||
        live_[static_cast<std::size_t>(found - slotIds_.begin())] == 0) {
        return -1;
    }
    return found - slotIds_.begin();
}

void RecordSnapshot::release(std::size_t slot) {
    if (live_[slot] != 0) {
        live_[slot] = 0;
        ++released_;
        // Only tail slots have a map entry; ordered slots are told apart by live_ alone.
        if (slot >= ordered_) {
            tail_.erase(slotIds_[slot]);
        }
    }
}

// Copies the records still held into fresh blocks, in id order.
void RecordSnapshot::compact() {
    std::vector<std::size_t> slots;
    slots.reserve(order_.size());
    for (std::size_t slot = 0; slot < starts_.size(); ++slot) {
        if (live_[slot] != 0) {
            slots.push_back(slot);
        }
    }
    // Sorted by id, so the fresh snapshot is wholly ordered and needs no tail entries.
    std::sort(slots.begin(), slots.end(),
              [this](std::size_t a, std::size_t b) { return slotIds_[a] < slotIds_[b]; });
    RecordSnapshot fresh;
    for (const std::size_t slot : slots) {
        // The block is the last one whose first slot is at most this slot: with first slots {0,
        // 5000}, slot 4999 gives upper_bound index 1, so block 0.
        const std::size_t block =
            static_cast<std::size_t>(
                std::upper_bound(blocks_.begin(), blocks_.end(), slot,
                                 [](std::size_t s, const Block& b) { return s < b.firstSlot; }) -
                blocks_.begin()) -
            1;
        const char* record = blocks_[block].bytes.data() + starts_[slot];
        const std::string_view extension(record);
        const std::string_view annotation(record + extension.size() + 1);
        // Already folded: folding again changes nothing.
        fresh.append(slotIds_[slot], extension, annotation);
    }
    fresh.ordered_ = fresh.starts_.size();
    // The set of records is unchanged, so their order carries over as it stands.
    fresh.order_ = std::move(order_);
    *this = std::move(fresh);
}

void RecordSnapshot::append(RecordId id, std::string_view storedExtension,
                            std::string_view storedAnnotation) {
    // A text is its bytes up to the first zero byte; the program stores none,
    // a file written elsewhere might.
    const std::string_view extension = UpToZero(storedExtension);
    const std::string_view annotation = UpToZero(storedAnnotation);
    const std::size_t size = extension.size() + annotation.size() + 2;
    // A new block is opened when the last one's spare capacity cannot take the whole record, so a
    // record never spans two blocks.
    if (blocks_.empty() || blocks_.back().bytes.capacity() - blocks_.back().bytes.size() < size) {
        Block block;
        block.bytes.reserve(std::max(kBlockSize, size));
        block.firstSlot = starts_.size();
        blocks_.push_back(std::move(block));
    }
    std::string& bytes = blocks_.back().bytes;
    // The offset is relative to the record's own block, which bounds it by the block's size.
    starts_.push_back(static_cast<std::uint32_t>(bytes.size()));
    slotIds_.push_back(id);
    live_.push_back(1);
    bytes += text::upper(extension);
    bytes.push_back('\0');
    bytes += text::upper(annotation);
    bytes.push_back('\0');
}

void RecordSnapshot::Clear() {
    // Swaps give the memory back rather than only emptying the containers.
    std::vector<Block>().swap(blocks_);
    std::vector<std::uint32_t>().swap(starts_);
    std::vector<RecordId>().swap(slotIds_);
    std::vector<std::uint8_t>().swap(live_);
    std::vector<RecordId>().swap(order_);
    tail_.clear();
    ordered_ = 0;
    released_ = 0;
}

std::size_t RecordSnapshot::ByteSize() const {
    // Capacities are counted, not sizes, since that is what is held.
    std::size_t size = starts_.capacity() * sizeof(std::uint32_t) +
                       slotIds_.capacity() * sizeof(RecordId) + live_.capacity() +
                       order_.capacity() * sizeof(RecordId);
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

RecordSnapshot::Found RecordSnapshot::Find(std::string_view needle) const {
    Found found;
    if (needle.empty()) {
        // Every held record matches, in order_'s ascending order.
        found.ids = order_;
        return found;
    }
    if (needle.find('\0') != std::string_view::npos) {
        return found;  // no stored text holds a zero byte
    }
    // The needle is folded as the stored texts were, so ASCII case no longer matters.
    const Text folded = text::upper(needle);
    std::vector<std::size_t> slots;
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
        findInBlock(block, folded, slots);
    }
    // Slots in order hold ascending ids; those appended by changes are
    // sorted in.
    found.ids.reserve(slots.size());
    // Hits come in slot order, so the ordered slots' ids come first and already ascend; only the
    // tail's ids need sorting before the merge. With hits 2, 8 (ordered) and tail ids 5, 1, this
    // gives 1, 2, 5, 8.
    std::size_t inOrder = 0;
    for (const std::size_t slot : slots) {
        if (live_[slot] != 0) {
            found.ids.push_back(slotIds_[slot]);
            inOrder += slot < ordered_ ? 1 : 0;
        }
    }
    const auto middle = found.ids.begin() + static_cast<std::ptrdiff_t>(inOrder);
    std::sort(middle, found.ids.end());
    std::inplace_merge(found.ids.begin(), middle, found.ids.end());
    return found;
}

bool RecordSnapshot::Holds(RecordId id, std::string_view needle) const {
    const std::ptrdiff_t slot = slotOf(id);
    if (slot < 0) {
        return false;
    }
    if (needle.empty()) {
        return true;
    }
    if (needle.find('\0') != std::string_view::npos) {
        return false;
    }
    const auto at = static_cast<std::size_t>(slot);
    // The same block lookup as in compact: the last block whose first slot is not past this one.
    const auto block =
        std::upper_bound(blocks_.begin(), blocks_.end(), at,
                         [](std::size_t s, const Block& b) { return s < b.firstSlot; }) -
        1;
    return RecordHolds(block->bytes.data() + starts_[at], text::upper(needle));
}

// A plain byte search finds every place the needle could be; a place is only
// a match when it starts at a character of its text, which the
// character-aware find decides for the record that holds it.
void RecordSnapshot::findInBlock(std::size_t block, std::string_view foldedNeedle,
                                 std::vector<std::size_t>& slots) const {
    const std::string& bytes = blocks_[block].bytes;
    // This block's slots run from its first slot to the next block's first slot, or to the end.
    const auto first = starts_.begin() + static_cast<std::ptrdiff_t>(blocks_[block].firstSlot);
    const auto last =
        block + 1 < blocks_.size()
            ? starts_.begin() + static_cast<std::ptrdiff_t>(blocks_[block + 1].firstSlot)
            : starts_.end();
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* from = begin;
    auto next = first;
    while (from < end) {
        // memmem finds raw byte matches, some of which may start inside a GBK character.
        const void* hit = memmem(from, static_cast<std::size_t>(end - from), foldedNeedle.data(),
                                 foldedNeedle.size());
        if (hit == nullptr) {
            return;
        }
        const auto offset = static_cast<std::uint32_t>(static_cast<const char*>(hit) - begin);
        // The record holding the hit is the last one starting at or before it; next only moves
        // forward through the block.
        next = std::upper_bound(next, last, offset);
        const auto record = next - 1;
        // The whole record is checked again with the character-aware find, which settles whether
        // any match in it starts at a character.
        if (RecordHolds(begin + *record, foldedNeedle)) {
            slots.push_back(static_cast<std::size_t>(record - starts_.begin()));
        }
        // The search goes on from the next record, so each record is reported at most once.
        from = next == last ? end : begin + *next;
    }
}

}  // namespace kavrun
