#pragma once

// Record numbers without reading the table: the index file keeps, for every
// block of 256 consecutive ids, how many records the block holds. A record's
// number is the count of the blocks before its own plus its rank inside its
// block, so finding a number reads a few small pages whatever the size of the
// table. The counts are part of the index: built with it, kept with its
// stamp, so they are trusted exactly when the index is current.
//
// Every committing change passes the blocks it touched to `recount` before it
// advances the stamp; a block is counted again from the records, so a block
// named that did not change (a change rolled back) costs a little time and
// never a wrong count.

#include <sqlite3.h>

#include <optional>
#include <vector>

#include "store/sqlite_statement.h"

namespace kavrun::store {

inline constexpr int kNumberBlockShift = 8;

inline long long NumberBlockOf(long long id) {
    return id >> kNumberBlockShift;
}

class NumberBlocks {
  public:
    NumberBlocks() = default;
    // Statements on the index file's tables, prepared when first needed.
    explicit NumberBlocks(sqlite3* db) : db_(db) {}

    std::optional<long long> count();
    // The number of the record with this id; nothing when it is gone or the
    // file could not be read.
    std::optional<long long> numberOf(long long id);
    // The id of record `number` (1 to count); nothing beyond the last.
    std::optional<long long> idOf(long long number);

    // Notes a row added or removed by this connection.
    void touched(long long id) {
        const long long block = NumberBlockOf(id);
        if (touched_.empty() || touched_.back() != block) {
            touched_.push_back(block);
        }
    }
    // Counts the touched blocks again, inside the caller's transaction.
    bool recount();
    // What was touched is covered by a rebuild of the whole index.
    void forgetTouched() { touched_.clear(); }
    // The tables were made anew: statements prepared on the old ones go.
    void reset();

  private:
    bool prepare();

    sqlite3* db_ = nullptr;
    std::vector<long long> touched_;
    Statement count_;
    Statement numberOf_;
    Statement idOf_;
    Statement recount_;
    Statement dropEmpty_;
};

}  // namespace kavrun::store
