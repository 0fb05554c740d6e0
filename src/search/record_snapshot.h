#pragma once

// The records' texts held in memory for searching: a keystroke's search at a
// million records reads no database. Each record is held with its ASCII
// letters folded (the search ignores their case and nothing else), extension
// and annotation each followed by a zero byte, the records one after another
// in record-number order in blocks of about a megabyte (a record never spans
// two), so that holding them costs little more than their bytes and reading
// them again copies nothing twice. A stored text never holds a zero byte, so
// a match never runs from one text into the next.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/extension_database.h"

namespace kavrun {

class RecordSnapshot {
  public:
    // Reads every record, replacing what was held. False (and nothing held)
    // when the store could not be read.
    bool Load(ExtensionDatabase& database);
    void Clear();

    long long RecordCount() const { return static_cast<long long>(starts_.size()); }
    // Bytes held, for the benchmarks' account of memory.
    std::size_t ByteSize() const;
    // The folded texts, block by block.
    std::vector<std::string_view> Blocks() const;

    // The numbers, ascending, of the records whose extension or annotation
    // holds `needle` at a character boundary, ASCII case ignored; every
    // record for an empty needle.
    std::vector<long long> Find(std::string_view needle) const;

  private:
    struct Block {
        std::string bytes;
        std::size_t firstRecord = 0;
    };

    void append(const Text& extension, const Text& annotation, std::vector<Block>& spare);
    void findInBlock(std::size_t block, std::string_view foldedNeedle,
                     std::vector<long long>& found) const;

    std::vector<Block> blocks_;
    // Where each record starts in its block.
    std::vector<std::uint32_t> starts_;
};

}  // namespace kavrun
