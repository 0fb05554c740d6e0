// Walks over the records, each from one snapshot, and the change stamp.

#include "store/database_impl.h"

#include <utility>

namespace kavrun {

using store::Statement;

bool ExtensionDatabase::Impl::readRecords(long long first, long long last,
                                          const RecordVisitor& visit) {
    if (db_ == nullptr || !sync()) {
        return false;
    }
    first = std::max<long long>(first, 1);
    if (first > last) {
        return true;
    }
    // Past the last record there is no id, and nothing to read.
    const std::optional<long long> firstId = idAt(first);
    if (!firstId) {
        return countRecords().has_value();
    }
    auto use = statements_.readRange.use();
    use.bind(1, *firstId).bind(2, last - first + 1);
    long long number = first;
    int result = SQLITE_ROW;
    while ((result = use.step()) == SQLITE_ROW) {
        visit(number++, use.bytes(0), use.bytes(1));
    }
    return result == SQLITE_DONE;
}

bool ExtensionDatabase::Impl::readSummaries(const SummaryVisitor& visit, long long* stamp) {
    if (db_ == nullptr) {
        return false;
    }
    if (!follow()) {
        return false;
    }
    // The stamp and the rows from one snapshot: a read transaction of its
    // own unless a batch already holds one.
    const bool ownSnapshot = sqlite3_get_autocommit(db_) != 0;
    if (ownSnapshot && !store::execute(db_, "BEGIN")) {
        return false;
    }
    const bool read = readSummariesInSnapshot(visit, stamp);
    if (ownSnapshot) {
        store::execute(db_, read ? "COMMIT" : "ROLLBACK");
    }
    return read;
}

std::optional<long long> ExtensionDatabase::Impl::changeStamp() {
    if (db_ == nullptr) {
        return std::nullopt;
    }
    if (!statements_.readStamp.valid()) {
        statements_.readStamp = Statement(db_, "SELECT stamp FROM main.kavrun_stamp");
    }
    auto use = statements_.readStamp.use();
    if (use.step() != SQLITE_ROW) {
        return std::nullopt;
    }
    // A stamp read from another file never matches one read here.
    return use.integer(0) + versionBase_;
}

bool ExtensionDatabase::Impl::readSummariesInSnapshot(const SummaryVisitor& visit,
                                                      long long* stamp) {
    if (stamp != nullptr) {
        const std::optional<long long> current = changeStamp();
        if (!current) {
            return false;
        }
        *stamp = *current;
    }
    // The walk passes every id in order: the record-number map, when it
    // is not loaded yet, is taken from it rather than read once more. A
    // commit by another copy after the look above is seen at the next
    // one, which forgets the map again.
    std::optional<std::vector<long long>> ids;
    if (!numbers_.loaded() && !blocksUsable()) {
        ids.emplace();
    }
    auto use = statements_.readSummaries.use();
    RecordSummary summary;
    int result = SQLITE_ROW;
    while ((result = use.step()) == SQLITE_ROW) {
        summary.number += 1;
        summary.id = use.integer(0);
        summary.extension = use.view(1);
        summary.annotationLength = use.integer(2);
        summary.marked = use.integer(3) != 0;
        if (ids) {
            ids->push_back(summary.id);
        }
        visit(summary);
    }
    if (result != SQLITE_DONE) {
        return false;
    }
    if (ids) {
        numbers_.adopt(std::move(*ids));
    }
    return true;
}

bool ExtensionDatabase::Impl::readIdentifiedRecords(const IdentifiedVisitor& visit) {
    if (db_ == nullptr || !sync()) {
        return false;
    }
    auto use = statements_.readIdentified.use();
    int result = SQLITE_ROW;
    while ((result = use.step()) == SQLITE_ROW) {
        visit(use.integer(0), use.view(1), use.view(2));
    }
    return result == SQLITE_DONE;
}

std::optional<bool> ExtensionDatabase::Impl::hasMarkedRecords() {
    auto use = statements_.anyMarked.use();
    const int result = use.step();
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    return std::nullopt;
}

}  // namespace kavrun
