// Noticing other connections' commits and naming this connection's changes.

#include "store/database_impl.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kavrun {

using store::Statement;
using store::Transaction;

// Block-count notes still held are dropped before anything else, so a change that was rolled back
// never skews the counts; the result is follow's, false only when a version could not be read.
bool ExtensionDatabase::Impl::sync() {
    blocks_.forgetNotes();
    return follow();
}

void ExtensionDatabase::Impl::rowChanged(void* self, int operation, const char* database,
                                         const char* table, sqlite3_int64 id) {
    // Only rows of the main database's records table count; rows of an attached index file or of
    // other tables are passed over.
    if (std::strcmp(database, "main") != 0 || std::strcmp(table, "records") != 0) {
        return;
    }
    Impl& impl = *static_cast<Impl*>(self);
    // Inserts count +1 and deletes -1 in the block notes; an update changes no count but is still
    // named as a change below.
    if (operation == SQLITE_INSERT) {
        impl.blocks_.noted(id, +1);
    } else if (operation == SQLITE_DELETE) {
        impl.blocks_.noted(id, -1);
    }
    impl.noteChanged(id);
}

void ExtensionDatabase::Impl::noteChanged(long long id) {
    // Once the list has overflowed into "all", no ids are collected until takeRecordChanges starts
    // a new list.
    if (changes_.all) {
        return;
    }
    // Only a repeat of the last id is skipped here; repeats further apart are removed by
    // takeRecordChanges' sort and unique.
    if (!changes_.ids.empty() && changes_.ids.back() == id) {
        return;
    }
    // With 4096 ids held, the next new id drops the list and sets all instead of growing it
    // further.
    if (changes_.ids.size() >= kNamedChanges) {
        changes_.all = true;
        changes_.ids = {};
        return;
    }
    changes_.ids.push_back(id);
}

ExtensionDatabase::RecordChanges ExtensionDatabase::Impl::takeRecordChanges() {
    // changes_ is assigned afresh after the move so the next change starts from an empty list with
    // all cleared.
    RecordChanges taken = std::move(changes_);
    changes_ = {};
    // Sorting before unique removes every duplicate, not just adjacent ones: ids 7, 3, 7 become 3,
    // 7.
    std::sort(taken.ids.begin(), taken.ids.end());
    taken.ids.erase(std::unique(taken.ids.begin(), taken.ids.end()), taken.ids.end());
    return taken;
}

long long ExtensionDatabase::Impl::otherConnectionsVersion() {
    if (db_ == nullptr) {
        return -1;
    }
    // A failed read stays -1; otherwise versionBase_ is added so versions of a re-opened file
    // never match the old file's: with versionBase_ at 1<<40, a read of 5 gives 1099511627781.
    const long long version = readVersion(statements_.mainVersion);
    return version < 0 ? version : version + versionBase_;
}

bool ExtensionDatabase::Impl::follow(bool* changed) {
    const long long main = readVersion(statements_.mainVersion);
    // Without an index the last seen index version is passed on, so observe sees no index change.
    const long long index = index_ ? readVersion(statements_.indexVersion) : seenIndex_;
    // A negative version means the read gave no row.
    if (main < 0 || (index_ && index < 0)) {
        return false;
    }
    const bool observed = observe(main, index);
    if (changed != nullptr) {
        *changed = observed;
    }
    return true;
}

long long ExtensionDatabase::Impl::readVersion(Statement& statement) {
    auto use = statement.use();
    // No row gives -1, which follow and otherConnectionsVersion treat as a failed read.
    return use.step() == SQLITE_ROW ? use.integer(0) : -1;
}

bool ExtensionDatabase::Impl::filesChangedSinceLastLook() {
    unsigned int main = 0;
    unsigned int index = 0;
    // SQLITE_FCNTL_DATA_VERSION reports the pager's data version without running a statement; the
    // return codes are not checked, so a failed call leaves 0.
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &main);
    if (index_) {
        sqlite3_file_control(db_, "enx", SQLITE_FCNTL_DATA_VERSION, &index);
    }
    // The counters are stored on every call, so the next call compares against this look.
    const bool changed = main != pagerMain_ || index != pagerIndex_;
    pagerMain_ = main;
    pagerIndex_ = index;
    return changed;
}

bool ExtensionDatabase::Impl::observe(long long mainVersion, long long indexVersion) {
    // indexChanged stays false without an index, whatever indexVersion holds.
    const bool mainChanged = mainVersion != seenMain_;
    const bool indexChanged = index_ && indexVersion != seenIndex_;
    seenMain_ = mainVersion;
    seenIndex_ = indexVersion;
    // Dropping the number map makes the next mapReady load it again from the records.
    if (mainChanged) {
        numbers_.forget();
        found_.reset();
        // The cursor stays on its record; the number is worked out anew.
        if (cursor_.id()) {
            cursor_.setRecord(*cursor_.id());
        }
    }
    // Either file's change makes the index be checked against the records.
    if (index_ && (mainChanged || indexChanged)) {
        refreshIndex();
    }
    return mainChanged || indexChanged;
}

void ExtensionDatabase::Impl::refreshIndex() {
    // A current index needs no transaction; clearing indexStale_ lets searches use the index
    // again.
    if (index_->isCurrent()) {
        indexStale_ = false;
        return;
    }
    // isCurrent is asked again once the transaction has begun, so no rebuild runs when the index
    // is already current; any failed step in the chain leaves indexStale_ set.
    Transaction transaction(db_);
    indexStale_ = !(transaction.begun() && (index_->isCurrent() || index_->rebuild()) &&
                    transaction.commit());
}

}  // namespace kavrun
