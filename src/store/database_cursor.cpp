// The current record and record numbers: the cursor holds a record by its
// id and works out its number only when asked.

#include "store/database_impl.h"

#include <algorithm>
#include <limits>

namespace kavrun {

long long ExtensionDatabase::Impl::recordCount() {
    if (db_ == nullptr || !sync()) {
        return 0;
    }
    return countRecords().value_or(0);
}

long long ExtensionDatabase::Impl::recordNumber() {
    if (db_ == nullptr) {
        return 0;
    }
    if (cursor_.number()) {
        return *cursor_.number();
    }
    if (!sync()) {
        return 1;
    }
    // The record the cursor holds: its number now.
    const std::optional<long long> id = currentId();
    if (!id) {
        return cursor_.number().value_or(1);
    }
    if (!cursor_.number()) {
        const std::optional<long long> number = numberAt(*id);
        if (!number) {
            return 1;
        }
        cursor_.setBoth(*number, *id);
        numbered_ = Numbered{*number, *id, seenMain_, sqlite3_total_changes64(db_)};
    }
    return *cursor_.number();
}

bool ExtensionDatabase::Impl::goTo(long long number) {
    if (db_ == nullptr) {
        return false;
    }
    found_.reset();
    if (number <= 1) {
        cursor_ = 1;  // whatever the count: the clamp gives 1
        return true;
    }
    // Back to the number this cursor last had: the record is known.
    const long long count = recordCount();
    cursor_ = std::clamp<long long>(number, 1, std::max<long long>(count, 1));
    // The record is taken now, so that the cursor stays on it whatever
    // another copy removes before it.
    const long long at = *cursor_.number();
    if (numbered_ && numbered_->number == at && numberedStillHolds()) {
        cursor_.setBoth(at, numbered_->id);
    } else if (const std::optional<long long> id = idAt(at)) {
        cursor_.setBoth(at, *id);
    }
    return true;
}

bool ExtensionDatabase::Impl::isAfterLast() {
    if (db_ == nullptr) {
        return false;
    }
    // The cursor never rests past the last record but when another copy
    // removed records under it.
    return !sync() || !currentId();
}

void ExtensionDatabase::Impl::prepareRecordNumbers() {
    if (db_ != nullptr) {
        sync();
    }
}

std::optional<long long> ExtensionDatabase::Impl::countRecords() {
    if (blocksUsable()) {
        return blocks_.count();
    }
    if (!mapReady()) {
        return std::nullopt;
    }
    return numbers_.count();
}

std::optional<long long> ExtensionDatabase::Impl::idAt(long long number) {
    if (number < 1) {
        return std::nullopt;
    }
    if (number == 1) {
        auto use = statements_.firstId.use();
        if (use.step() != SQLITE_ROW) {
            return std::nullopt;
        }
        return use.integer(0);
    }
    if (blocksUsable()) {
        return blocks_.idOf(number);
    }
    if (!mapReady() || number > numbers_.count()) {
        return std::nullopt;
    }
    return numbers_.idOf(number);
}

std::optional<long long> ExtensionDatabase::Impl::numberAt(long long id) {
    if (blocksUsable()) {
        return blocks_.numberOf(id);
    }
    if (!mapReady()) {
        return std::nullopt;
    }
    const long long number = numbers_.numberOf(id);
    return number == 0 ? std::nullopt : std::optional<long long>(number);
}

bool ExtensionDatabase::Impl::recordExists(long long id) {
    auto use = statements_.exists.use();
    use.bind(1, id);
    return use.step() == SQLITE_ROW;
}

std::optional<long long> ExtensionDatabase::Impl::currentId() {
    if (cursor_.id()) {
        if (recordExists(*cursor_.id())) {
            return cursor_.id();
        }
        // Removed by another copy: the record that moved into its place,
        // or the last one when it was the last.
        const long long gone = *cursor_.id();
        auto use = statements_.nextId.use();
        use.bind(1, gone);
        if (use.step() == SQLITE_ROW) {
            cursor_.setRecord(use.integer(0));
            return cursor_.id();
        }
        cursor_ = std::max<long long>(countRecords().value_or(1), 1);
    }
    const long long number = cursor_.number().value_or(1);
    const std::optional<long long> id = idAt(number);
    if (id) {
        cursor_.setBoth(number, *id);
    }
    return id;
}

bool ExtensionDatabase::Impl::numberedStillHolds() const {
    return numbered_ && numbered_->mainVersion == seenMain_ &&
           numbered_->changes == sqlite3_total_changes64(db_);
}

std::optional<long long> ExtensionDatabase::Impl::firstIdFromCursor() {
    if (cursor_.id()) {
        return cursor_.id();
    }
    const long long number = cursor_.number().value_or(1);
    if (number <= 1) {
        return std::numeric_limits<long long>::min();
    }
    const std::optional<long long> id = idAt(number);
    if (id) {
        return id;
    }
    // Past the last record: nothing is found.
    return countRecords() ? std::optional<long long>(std::numeric_limits<long long>::max())
                          : std::nullopt;
}

}  // namespace kavrun
