/*
 * Sorts SQLite result codes into the store's kinds of problem.
 */
#include "store/sqlite_problem.h"

#include <sqlite3.h>

namespace kavrun::store {

StoreProblem ProblemOf(int sqliteResult) {
    // The mask keeps the primary code, so an extended code lands in its primary code's case; any
    // code not listed counts as Failed.
    switch (sqliteResult & 0xFF) {
        case SQLITE_OK:
            return StoreProblem::None;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StoreProblem::Busy;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return StoreProblem::Damaged;
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return StoreProblem::NotWritable;
        default:
            return StoreProblem::Failed;
    }
}

bool IsDamage(int sqliteResult) {
    return ProblemOf(sqliteResult) == StoreProblem::Damaged;
}

}  // namespace kavrun::store
