#pragma once

// Record numbers over stable row ids. A record's number is its rank by id, so
// the map is the sorted list of ids. It is read on first need rather than at
// open, so a start-up with a current index reads nothing of the table; it is
// kept up to date by this connection's own changes and read again after
// another connection committed.

#include <sqlite3.h>

#include <vector>

#include "store/sqlite_statement.h"

namespace kavrun::store {

class RecordNumbers {
  public:
    RecordNumbers() = default;
    explicit RecordNumbers(sqlite3* db);

    bool valid() const { return readIds_.valid(); }
    bool loaded() const { return loaded_; }
    // The map is read again when next needed.
    void forget();
    bool load();
    // Takes the ids of all records, in order, as read by another walk.
    void adopt(std::vector<long long> sortedIds);

    // These need a loaded map.
    long long count() const { return static_cast<long long>(ids_.size()); }
    long long idOf(long long number) const { return ids_[static_cast<std::size_t>(number - 1)]; }
    // The number of the record with this id, or 0 when there is none.
    long long numberOf(long long id) const;

    // This connection's own changes; no effect while the map is not loaded.
    void appended(long long id);
    void removed(const std::vector<long long>& sortedIds);
    void cleared();

  private:
    Statement readIds_;
    std::vector<long long> ids_;
    bool loaded_ = false;
};

}  // namespace kavrun::store
