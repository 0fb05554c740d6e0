#pragma once

// The statements on the records' file, prepared once when the file is opened.
// Those on the index file are the index file's own (store/index_file.h).

#include <sqlite3.h>

#include <array>

#include "store/sqlite_statement.h"

namespace kavrun::store {

struct DatabaseStatements {
    // Prepares every statement but those made when first needed; false when
    // one could not be prepared. The connection must have the key function.
    bool prepare(sqlite3* db);

    Statement mainVersion;
    Statement indexVersion;
    // A field of a record, and writing it (extension, annotation).
    std::array<Statement, 2> read;
    Statement readTexts;  // both texts of one record
    std::array<Statement, 2> write;
    Statement append;
    Statement mark;
    Statement anyMarked;
    Statement markedIds;
    Statement purgeMarked;
    Statement remove;
    Statement readRange;
    Statement readSummaries;
    Statement advanceStamp;
    // The first record, not marked, whose extension has a key, read through
    // the records for when there is no index to trust.
    Statement keyWithoutIndex;
    Statement firstId;
    Statement exists;
    Statement nextId;
    Statement readIdentified;
    // Made when first needed: the first reads the indexed field, known only
    // once the index is attached.
    Statement findWithoutIndex;
    Statement readStamp;
};

}  // namespace kavrun::store
