#pragma once

// The records' texts held in memory for searching: a keystroke's search at a
// million records reads no database. Each record is held with its ASCII
// letters folded (the search ignores their case and nothing else), extension
// and annotation each followed by a zero byte, in blocks of about a megabyte
// (a record never spans two), so that holding them costs little more than
// their bytes. A stored text never holds a zero byte, so a match never runs
// from one text into the next.
//
// A change of a few records is applied to what is held: a record changed or
// added is appended at the end, the place it had (if any) is given up, and
// the places given up are squeezed out once they add up; the records' order
// (by id, which is number order) is kept apart from where their bytes lie.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/extension_database.h"

namespace kavrun {

class RecordSnapshot {
  public:
    // Reads every record, replacing what was held. False (and nothing held)
    // when the store could not be read.
    bool Load(ExtensionDatabase& database);
    // Reads the records with these ids again: each is taken anew, or let go
    // when it is gone or cannot be read.
    void Update(ExtensionDatabase& database, const std::vector<RecordId>& ids);
    void Clear();

    long long RecordCount() const { return static_cast<long long>(order_.size()); }
    // Bytes held, for the benchmarks' account of memory.
    std::size_t ByteSize() const;
    // The folded texts, block by block.
    std::vector<std::string_view> Blocks() const;

    struct Found {
        std::vector<RecordId> ids;  // ascending
    };
    // The records whose extension or annotation holds `needle` at a
    // character boundary, ASCII case ignored; every record for an empty
    // needle.
    Found Find(std::string_view needle) const;
    // Whether the record with this id is held and holds the needle (every
    // held record holds the empty needle).
    bool Holds(RecordId id, std::string_view needle) const;
    // The ids of the records held, ascending: a record's number is its place.
    const std::vector<RecordId>& Order() const { return order_; }

  private:
    struct Block {
        std::string bytes;
        std::size_t firstSlot = 0;
    };

    void append(RecordId id, std::string_view extension, std::string_view annotation);
    // The slot that holds the record now, or -1.
    std::ptrdiff_t slotOf(RecordId id) const;
    void release(std::size_t slot);
    void compact();
    void findInBlock(std::size_t block, std::string_view foldedNeedle,
                     std::vector<std::size_t>& slots) const;

    std::vector<Block> blocks_;
    // Per slot: where it starts in its block, whose record it holds, and
    // whether it still does.
    std::vector<std::uint32_t> starts_;
    std::vector<RecordId> slotIds_;
    std::vector<std::uint8_t> live_;
    // Slots before this one hold ascending ids; the rest were appended by
    // changes and are found through `tail_`.
    std::size_t ordered_ = 0;
    std::unordered_map<RecordId, std::size_t> tail_;
    std::size_t released_ = 0;
    // The ids of the records held, ascending: a record's number is its place.
    std::vector<RecordId> order_;
};

}  // namespace kavrun
