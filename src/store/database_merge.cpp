// The import's merge, all or nothing, and batches of changes.

#include "store/database_impl.h"

#include <algorithm>
#include <utility>

namespace kavrun {

using store::Transaction;

bool ExtensionDatabase::Impl::applyMerge(std::span<const RecordId> removals,
                                         std::span<const NewRecord> additions) {
    const std::optional<long long> expected = std::exchange(expectedStamp_, std::nullopt);
    mergeFoundChanges_ = false;
    std::optional<Transaction> transaction;
    if (!beginChange(transaction)) {
        return false;
    }
    if (expected) {
        const std::optional<long long> stamp = changeStamp();
        if (!stamp) {
            return false;
        }
        if (*stamp != *expected) {
            mergeFoundChanges_ = true;
            return false;
        }
    }
    // The removals go at once rather than marked and purged: nobody sees
    // the marks of a merge, which is written whole or not at all.
    std::vector<RecordId> gone(removals.begin(), removals.end());
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    std::vector<long long> purged;
    if (!removeRecords(gone, purged)) {
        return false;
    }
    // And whatever was marked before.
    if (!purgeInTransaction(purged)) {
        return false;
    }
    std::sort(purged.begin(), purged.end());
    std::vector<long long> appended;
    appended.reserve(additions.size());
    for (const NewRecord& record : additions) {
        const std::optional<long long> id =
            insertRecord(record.extension, record.annotation, /*withKey=*/false);
        if (!id) {
            return false;
        }
        appended.push_back(*id);
    }
    // The new keys in one sorted pass rather than one by one.
    if (index_ && !appended.empty() && !index_->insertKeysFrom(appended.front())) {
        return false;
    }
    if (!advanceStamp() || !transaction->commit()) {
        return false;
    }
    numbers_.removed(purged);
    for (const long long id : appended) {
        numbers_.appended(id);
    }
    cursor_ = 1;
    return true;
}

bool ExtensionDatabase::Impl::beginBatch() {
    found_.reset();
    return followPath(true) && db_ != nullptr && sqlite3_get_autocommit(db_) != 0 &&
           store::execute(db_, "BEGIN IMMEDIATE");
}

bool ExtensionDatabase::Impl::endBatch(bool commit) {
    found_.reset();
    if (db_ == nullptr || sqlite3_get_autocommit(db_) != 0) {
        return false;
    }
    // A batch is committed only to the file still at the path: one put
    // there meanwhile would leave its records in a file that is gone.
    bool done =
        commit && databaseFile_.look() == store::PathFinding::Same && store::execute(db_, "COMMIT");
    if (!done) {
        if (sqlite3_get_autocommit(db_) == 0) {
            store::execute(db_, "ROLLBACK");
        }
        done = !commit;
        // What the batch did to the map is undone with it.
        numbers_.forget();
        indexStale_ = index_ && !index_->isCurrent();
    }
    goTo(cursor_.number() ? *cursor_.number() : recordNumber());
    return done;
}

bool ExtensionDatabase::Impl::removeRecords(const std::vector<RecordId>& sortedIds,
                                            std::vector<long long>& removed) {
    std::vector<std::pair<Text, long long>> keys;
    const int field = index_ ? index_->settings().field : kExtensionField;
    for (const RecordId id : sortedIds) {
        if (index_) {
            const std::optional<Text> value = readFieldOf(id, field);
            if (!value) {
                continue;
            }
            keys.emplace_back(index_->keyOf(*value), id);
        }
        if (!statements_.remove.use().bind(1, id).run()) {
            return false;
        }
        if (sqlite3_changes(db_) == 1) {
            removed.push_back(id);
        }
    }
    std::sort(keys.begin(), keys.end());
    for (const auto& [key, id] : keys) {
        if (!index_->remove(key, id)) {
            return false;
        }
    }
    return true;
}

}  // namespace kavrun
