/*
 * Opens a transaction, or a savepoint when one is already open, and ends it by commit; when the
 * commit fails or is never called, it rolls back, at the latest on destruction.
 */
#include "store/transaction.h"

#include "store/sqlite_statement.h"

namespace kavrun::store {

Transaction::Transaction(sqlite3* db) : db_(db) {
    // Autocommit is on only when no transaction is open.
    outermost_ = sqlite3_get_autocommit(db_) != 0;
    beginResult_ = sqlite3_exec(db_, outermost_ ? "BEGIN IMMEDIATE" : "SAVEPOINT change", nullptr,
                                nullptr, nullptr);
    begun_ = beginResult_ == SQLITE_OK;
}

Transaction::~Transaction() {
    if (begun_ && !finished_) {
        rollback();
    }
}

bool Transaction::commit() {
    if (!begun_ || finished_) {
        return false;
    }
    finished_ = true;
    if (execute(db_, outermost_ ? "COMMIT" : "RELEASE change")) {
        return true;
    }
    rollback();
    return false;
}

void Transaction::rollback() {
    finished_ = true;
    if (outermost_) {
        // A failed COMMIT may have ended the transaction already.
        if (sqlite3_get_autocommit(db_) == 0) {
            execute(db_, "ROLLBACK");
        }
    } else {
        // Rolling back to a savepoint leaves it open; the release removes it.
        execute(db_, "ROLLBACK TO change");
        execute(db_, "RELEASE change");
    }
}

}  // namespace kavrun::store
