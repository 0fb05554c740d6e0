#pragma once

// The records' texts held in memory for searching: a keystroke's search at a
// million records reads no database. Each record is held with its ASCII
// letters folded (the search ignores their case and nothing else), extension
// and annotation each followed by a zero byte, all records in one block in
// record-number order. A stored text never holds a zero byte, so a match
// never runs from one text into the next.

#include <cstddef>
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
    // The folded texts, one after another, each ended by a zero byte.
    std::string_view Bytes() const { return bytes_; }

    // The numbers, ascending, of the records whose extension or annotation
    // holds `needle` at a character boundary, ASCII case ignored; every
    // record for an empty needle.
    std::vector<long long> Find(std::string_view needle) const;

  private:
    bool Holds(std::size_t record, std::string_view foldedNeedle) const;

    std::string bytes_;
    // Where each record's extension starts in bytes_.
    std::vector<std::size_t> starts_;
};

}  // namespace kavrun
