/*
 * Prepares, on one connection, every statement the records' file uses from then on, each kept in
 * its own field; findWithoutIndex and readStamp are left empty and made when first needed. The
 * connection must already have kavrun_key registered, because keyWithoutIndex calls it, and the
 * records table must exist. The result is true only when each statement made here prepared
 * successfully.
 */
#include "store/database_statements.h"

#include "store/schema_sql.h"

namespace kavrun::store {

bool DatabaseStatements::prepare(sqlite3* db) {
    mainVersion = Statement(db, "PRAGMA main.data_version");
    read[0] = Statement(db, "SELECT extension FROM records WHERE id = ?1");
    read[1] = Statement(db, "SELECT annotation FROM records WHERE id = ?1");
    readTexts = Statement(db, "SELECT extension, annotation FROM records WHERE id = ?1");
    write[0] = Statement(db, "UPDATE records SET extension = ?2 WHERE id = ?1");
    write[1] = Statement(db, "UPDATE records SET annotation = ?2 WHERE id = ?1");
    append = Statement(db, "INSERT INTO records(extension, annotation, marked) VALUES(?1, ?2, 0)");
    mark = Statement(db, "UPDATE records SET marked = 1 WHERE id = ?1");
    // LIMIT 1 ends the search at the first marked row found, so a hit costs one step.
    anyMarked = Statement(db, "SELECT 1 FROM records WHERE marked <> 0 LIMIT 1");
    markedIds = Statement(db, "SELECT id FROM records WHERE marked <> 0 ORDER BY id");
    purgeMarked = Statement(db, "DELETE FROM records WHERE marked <> 0");
    remove = Statement(db, "DELETE FROM records WHERE id = ?1");
    readRange = Statement(
        db, "SELECT extension, annotation FROM records WHERE id >= ?1 ORDER BY id LIMIT ?2");
    readSummaries =
        Statement(db, "SELECT id, extension, length(annotation), marked FROM records ORDER BY id");
    advanceStamp = Statement(db, kAdvanceStampSql);
    // ?1 is the key searched for and ?2 the id to skip, so a record is not found as its own
    // duplicate. ?3 and ?4 are the flags and width passed to kavrun_key. The lowest matching id
    // wins.
    keyWithoutIndex = Statement(db,
                                "SELECT id FROM records WHERE kavrun_key(extension, ?3, ?4) = ?1 "
                                "AND marked = 0 AND id <> ?2 ORDER BY id LIMIT 1");
    firstId = Statement(db, "SELECT id FROM records ORDER BY id LIMIT 1");
    readIdentified = Statement(db, "SELECT id, extension, annotation FROM records ORDER BY id");
    exists = Statement(db, "SELECT 1 FROM records WHERE id = ?1");
    nextId = Statement(db, "SELECT id FROM records WHERE id > ?1 ORDER BY id LIMIT 1");
    // One failure makes the whole result false, but the statements already prepared stay assigned.
    return mainVersion.valid() && read[0].valid() && read[1].valid() && readTexts.valid() &&
           write[0].valid() && write[1].valid() && append.valid() && mark.valid() &&
           anyMarked.valid() && markedIds.valid() && purgeMarked.valid() && remove.valid() &&
           readRange.valid() && readSummaries.valid() && advanceStamp.valid() &&
           keyWithoutIndex.valid() && firstId.valid() && exists.valid() && nextId.valid() &&
           readIdentified.valid();
}

}  // namespace kavrun::store
