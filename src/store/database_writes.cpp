// Adding, changing, marking, purging and emptying, each in a transaction.

#include "store/database_impl.h"

#include <array>

namespace kavrun {

using store::Transaction;

// The && chain means commit runs only when the transaction has begun and the write succeeded.
bool ExtensionDatabase::Impl::writeField(int field, const Text& value) {
    std::optional<Transaction> transaction;
    return beginChange(transaction) && writeFieldInTransaction(field, value) &&
           transaction->commit();
}

// The extension is written first, then the annotation, and both are committed together.
bool ExtensionDatabase::Impl::writeBothFields(const Text& extension, const Text& annotation) {
    std::optional<Transaction> transaction;
    return beginChange(transaction) && writeFieldInTransaction(kExtensionField, extension) &&
           writeFieldInTransaction(kAnnotationField, annotation) && transaction->commit();
}

// The record map and the cursor change only after the commit, so neither holds an id whose insert
// did not reach the file. The cursor then rests on the new record.
bool ExtensionDatabase::Impl::appendRecord(const Text& extension, const Text& annotation) {
    std::optional<Transaction> transaction;
    if (!beginChange(transaction)) {
        return false;
    }
    const std::optional<long long> id = insertRecord(extension, annotation);
    if (!id || !advanceStamp() || !transaction->commit()) {
        return false;
    }
    numbers_.appended(*id);
    cursor_.setRecord(*id);
    return true;
}

// Fails when there is no current record or the update changed anything but exactly one row.
bool ExtensionDatabase::Impl::markDeleted() {
    // A mark advances the stamp: whether a record is marked decides
    // whether an import that read it may count it as a duplicate.
    std::optional<Transaction> transaction;
    if (!beginChange(transaction)) {
        return false;
    }
    const std::optional<long long> id = currentId();
    return id && statements_.mark.use().bind(1, *id).run() && sqlite3_changes(db_) == 1 &&
           advanceStamp() && transaction->commit();
}

// The check for marked records runs outside a transaction and fails on a query error. When nothing
// is marked, no transaction is opened and the stamp is not advanced, but the cursor still returns
// to record 1.
bool ExtensionDatabase::Impl::purgeDeleted() {
    found_.reset();
    if (!followPath(true) || db_ == nullptr) {
        return false;
    }
    // Most purges find nothing marked: one look through the partial index,
    // without taking the write lock.
    std::optional<bool> anyMarked = hasMarkedRecords();
    if (!anyMarked) {
        return false;
    }
    if (*anyMarked) {
        std::optional<Transaction> transaction;
        std::vector<long long> purged;
        if (!beginChange(transaction) || !purgeInTransaction(purged) || !transaction->commit()) {
            return false;
        }
        numbers_.removed(purged);
    }
    cursor_ = 1;
    return true;
}

// The transaction is made directly rather than through beginChange, so sync is not called. The
// rows and every index key are emptied in the same transaction as the stamp.
bool ExtensionDatabase::Impl::removeAll() {
    found_.reset();
    if (!followPath(true) || db_ == nullptr) {
        return false;
    }
    Transaction transaction(db_);
    if (!transaction.begun() || !store::execute(db_, "DELETE FROM records") ||
        (index_ && !index_->removeAllKeys()) || !advanceStamp() || !transaction.commit()) {
        return false;
    }
    // Emptied at once, without a row-by-row delete the hook would see.
    changes_ = {true, {}};
    numbers_.cleared();
    cursor_ = 1;
    return true;
}

// followPath(true) refuses when the path no longer names a usable file. sync runs only after the
// transaction has begun.
bool ExtensionDatabase::Impl::beginChange(std::optional<Transaction>& transaction) {
    found_.reset();
    if (!followPath(true) || db_ == nullptr) {
        return false;
    }
    transaction.emplace(db_);
    return transaction->begun() && sync();
}

// Ids are appended to purged in ascending order, without clearing what is already there. The index
// keys are dropped while the marked rows still exist, before the delete. The stamp advances only
// when something was purged.
bool ExtensionDatabase::Impl::purgeInTransaction(std::vector<long long>& purged) {
    {
        auto use = statements_.markedIds.use();
        int result = SQLITE_ROW;
        while ((result = use.step()) == SQLITE_ROW) {
            purged.push_back(use.integer(0));
        }
        if (result != SQLITE_DONE) {
            return false;
        }
    }
    if (purged.empty()) {
        return true;
    }
    return (!index_ || index_->dropMarkedKeys()) && statements_.purgeMarked.use().run() &&
           advanceStamp();
}

// Each value is cut to the stored length for its field's width. The new id comes from the last
// insert rowid. With withKey false, the caller adds the keys itself.
std::optional<long long> ExtensionDatabase::Impl::insertRecord(std::string_view extension,
                                                               std::string_view annotation,
                                                               bool withKey) {
    const std::array<std::string_view, 2> values{
        extension.substr(0, StoredLength(extension, width(kExtensionField))),
        annotation.substr(0, StoredLength(annotation, width(kAnnotationField)))};
    if (!statements_.append.use()
             .bindBytesInPlace(1, values[0])
             .bindBytesInPlace(2, values[1])
             .run()) {
        return std::nullopt;
    }
    const long long id = sqlite3_last_insert_rowid(db_);
    if (index_ && withKey) {
        const std::string_view indexed =
            values[static_cast<std::size_t>(index_->settings().field - 1)];
        if (!index_->insert(index_->keyOf(indexed), id)) {
            return std::nullopt;
        }
    }
    return id;
}

// Without an index, the block notes are dropped and only the records' stamp advances. With an
// index, the blocks are applied first and then the index's stamp advances.
bool ExtensionDatabase::Impl::advanceStamp() {
    if (!index_) {
        // The index, and its counts, are rebuilt when next attached.
        blocks_.forgetNotes();
        return statements_.advanceStamp.use().run();
    }
    return blocks_.apply() && index_->advanceStamp();
}

// A value that, once fitted to its width, equals the stored one returns true without writing or
// advancing the stamp. The index changes only when the normalised keys differ: the old key is
// removed, then the new one inserted.
bool ExtensionDatabase::Impl::writeFieldInTransaction(int field, const Text& value) {
    if (field != kExtensionField && field != kAnnotationField) {
        return false;
    }
    const std::optional<long long> current = currentId();
    if (!current) {
        return false;
    }
    const long long id = *current;
    const Text stored = StoredValue(value, width(field));
    const std::optional<Text> old = readFieldOf(id, field);
    if (!old) {
        return false;
    }
    if (*old == stored) {
        return true;
    }
    if (!statements_.write[static_cast<std::size_t>(field - 1)]
             .use()
             .bind(1, id)
             .bindBytes(2, stored)
             .run() ||
        sqlite3_changes(db_) != 1) {
        return false;
    }
    if (index_ && index_->settings().field == field) {
        const Text oldKey = index_->keyOf(*old);
        const Text newKey = index_->keyOf(stored);
        if (oldKey != newKey && (!index_->remove(oldKey, id) || !index_->insert(newKey, id))) {
            return false;
        }
    }
    return advanceStamp();
}

}  // namespace kavrun
