#pragma once

// Record numbers over stable row ids. A record's number is its rank by id.
// With a current index the numbers come from its block counts (see
// number_blocks.h); without one, from this map: the sorted list of all ids,
// read when a number is first asked for, kept up to date by this
// connection's own changes and read again after another connection
// committed.

#include <sqlite3.h>

#include <optional>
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

// The current record: its number, its id, or both. A search or an append
// knows the record, a GoTo its number; the other is worked out only when a
// caller asks for it.
class Cursor {
  public:
    Cursor& operator=(long long number) {
        number_ = number;
        id_.reset();
        return *this;
    }
    void setRecord(long long id) {
        id_ = id;
        number_.reset();
    }
    void setBoth(long long number, long long id) {
        number_ = number;
        id_ = id;
    }
    const std::optional<long long>& number() const { return number_; }
    const std::optional<long long>& id() const { return id_; }

  private:
    std::optional<long long> number_ = 1;
    std::optional<long long> id_;
};

}  // namespace kavrun::store
