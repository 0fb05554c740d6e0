#pragma once

// What an SQLite result code means to the user of the store.

#include "store/extension_database.h"

namespace kavrun::store {

StoreProblem ProblemOf(int sqliteResult);

// SQLite reports that the file is not a database or is corrupt.
bool IsDamage(int sqliteResult);

}  // namespace kavrun::store
