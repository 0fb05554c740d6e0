#pragma once

// Record numbers without reading the table: the index file keeps, for every
// block of 256 consecutive ids, how many records the block holds. A record's
// number is the count of the blocks before its own plus its rank inside its
// block, so finding a number reads a few small pages whatever the size of the
// table. The counts are part of the index: built with it, kept with its
// stamp, so they are trusted exactly when the index is current.
//
// Every row this connection adds or removes is noted as it happens (the
// connection's update hook); a committing change adds the notes to the
// counts before it advances the stamp. Notes left by a change that failed
// and was rolled back are dropped before the next change begins.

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

    // Notes a row added (+1) or removed (-1) by this connection.
    void noted(long long id, int change) {
        const long long block = NumberBlockOf(id);
        if (!notes_.empty() && notes_.back().block == block) {
            notes_.back().change += change;
        } else {
            notes_.push_back({block, change});
        }
    }
    // Adds the notes to the counts, inside the caller's transaction.
    bool apply();
    // Drops the notes: what they noted was rolled back, or a rebuild of the
    // whole index covers it.
    void forgetNotes() { notes_.clear(); }
    // The tables were made anew: statements prepared on the old ones go.
    void reset();

  private:
    bool prepare();

    sqlite3* db_ = nullptr;
    struct Note {
        long long block;
        long long change;
    };
    std::vector<Note> notes_;
    Statement count_;
    Statement numberOf_;
    Statement idOf_;
    Statement add_;
    Statement dropEmpty_;
};

}  // namespace kavrun::store
