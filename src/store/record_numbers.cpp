/*
 * Keeps the sorted list of record ids that maps an id to its number and back, filled by one
 * ordered walk in load or taken whole by adopt. The change hooks do nothing until the list is
 * loaded; after that, appended, removed and cleared keep it in step, and forget makes the next use
 * read it again.
 */
#include "store/record_numbers.h"

#include <algorithm>
#include <utility>

namespace kavrun::store {

RecordNumbers::RecordNumbers(sqlite3* db) : readIds_(db, "SELECT id FROM records ORDER BY id") {}

void RecordNumbers::forget() {
    loaded_ = false;
    ids_.clear();
}

bool RecordNumbers::load() {
    ids_.clear();
    auto use = readIds_.use();
    int result = SQLITE_ROW;
    while ((result = use.step()) == SQLITE_ROW) {
        ids_.push_back(use.integer(0));
    }
    // A walk that stops on an error leaves the map empty and unloaded, never partial.
    loaded_ = result == SQLITE_DONE;
    if (!loaded_) {
        ids_.clear();
    }
    return loaded_;
}

void RecordNumbers::adopt(std::vector<long long> sortedIds) {
    ids_ = std::move(sortedIds);
    loaded_ = true;
}

long long RecordNumbers::numberOf(long long id) const {
    // Ids are dense until records are purged: try the place they would have.
    if (!ids_.empty() && id >= ids_.front()) {
        // With ids 5, 6, 7, 9: id 7 guesses place 2, finds 7 there and gets number 3; id 9 guesses
        // place 4, past the end, so the binary search gives number 4.
        const auto guess = static_cast<std::size_t>(id - ids_.front());
        if (guess < ids_.size() && ids_[guess] == id) {
            return static_cast<long long>(guess) + 1;
        }
    }
    const auto found = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (found == ids_.end() || *found != id) {
        return 0;
    }
    return (found - ids_.begin()) + 1;
}

void RecordNumbers::appended(long long id) {
    if (!loaded_) {
        return;
    }
    if (!ids_.empty() && id <= ids_.back()) {
        forget();  // not above every other id: read the order from the file
        return;
    }
    ids_.push_back(id);
}

void RecordNumbers::removed(const std::vector<long long>& sortedIds) {
    if (!loaded_ || sortedIds.empty()) {
        return;
    }
    // One pass over both sorted lists.
    auto gone = sortedIds.begin();
    std::erase_if(ids_, [&gone, &sortedIds](long long id) {
        while (gone != sortedIds.end() && *gone < id) {
            ++gone;
        }
        return gone != sortedIds.end() && *gone == id;
    });
}

void RecordNumbers::cleared() {
    ids_.clear();
    loaded_ = true;
}

}  // namespace kavrun::store
