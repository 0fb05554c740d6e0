// Another file put at the database's path while it is open.

#include "store/database_impl.h"

namespace kavrun {

bool ExtensionDatabase::Impl::followPath(bool beforeChange) {
    if (beforeChange) {
        lookInterval_.looked();
    } else if (!lookInterval_.due()) {
        return true;
    }
    switch (lookAtFiles()) {
        case store::PathFinding::Same:
            return true;
        case store::PathFinding::Missing:
            return !beforeChange;
        case store::PathFinding::Replaced:
            return reopenAtPath() || !beforeChange;
    }
    return false;
}

bool ExtensionDatabase::Impl::openByCaller(const std::filesystem::path& path) {
    if (db_ == nullptr) {
        reopenPending_ = false;
        reopenIndex_.reset();
    }
    return open(path);
}

void ExtensionDatabase::Impl::closeByCaller() {
    close();
    reopenPending_ = false;
    reopenIndex_.reset();
}

store::PathFinding ExtensionDatabase::Impl::lookAtFiles() {
    if (db_ == nullptr) {
        if (!reopenPending_) {
            return store::PathFinding::Same;  // nothing open: the operation fails
        }
        return store::IdentityOf(path_) ? store::PathFinding::Replaced
                                        : store::PathFinding::Missing;
    }
    const store::PathFinding database = databaseFile_.look();
    if (database != store::PathFinding::Same) {
        // Once: while the path names nothing, changes are refused and the
        // log stays empty.
        if (!movedLogFolded_ && sqlite3_get_autocommit(db_) != 0) {
            foldLogIntoMovedFile(nullptr);
            movedLogFolded_ = true;
        }
        return database;
    }
    // The index holds nothing that the records do not: one removed or
    // replaced is attached anew, checked or rebuilt as at a start.
    if (index_ && sqlite3_get_autocommit(db_) != 0 &&
        indexFile_.look() != store::PathFinding::Same) {
        found_.reset();
        foldLogIntoMovedFile("enx");
        recoverIndex();
    }
    return store::PathFinding::Same;
}

void ExtensionDatabase::Impl::foldLogIntoMovedFile(const char* schema) {
    sqlite3_wal_checkpoint_v2(db_, schema, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

bool ExtensionDatabase::Impl::reopenAtPath() {
    if (db_ != nullptr) {
        if (sqlite3_get_autocommit(db_) == 0) {
            return false;  // a batch stays with its file and fails at its end
        }
        if (index_) {
            reopenIndex_ = IndexAttachment{index_->file(), index_->settings()};
        }
        // The old connection goes first, its log already folded away (see
        // lookAtFiles): the log files named after the path are never used
        // by two files at once in this copy.
        close();
        reopenPending_ = true;
    }
    if (!open(path_)) {
        return false;
    }
    if (reopenIndex_ && !attachIndex(reopenIndex_->file, reopenIndex_->settings)) {
        close();
        return false;
    }
    reopenPending_ = false;
    reopenIndex_.reset();
    versionBase_ += kReopenedVersionStep;
    return true;
}

}  // namespace kavrun
