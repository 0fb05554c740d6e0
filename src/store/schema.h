#pragma once

// The SQL of the database file and the index file.

namespace kavrun::store {

inline constexpr char kFormatName[] = "kavrun-extension-database";
inline constexpr int kBusyTimeoutMs = 5000;

// Texts are BLOBs: they are GBK bytes, not UTF-8. A record's id never
// changes and ids grow in the order records are added, so a record's number
// is its rank by id. The partial index finds marked records at once.
inline constexpr char kCreateSchemaSql[] = R"sql(
PRAGMA journal_mode = WAL;
BEGIN;
CREATE TABLE kavrun_meta(key TEXT PRIMARY KEY, value BLOB NOT NULL);
INSERT INTO kavrun_meta(key, value) VALUES('format', CAST('kavrun-extension-database' AS BLOB));
INSERT INTO kavrun_meta(key, value) VALUES('version', 1);
CREATE TABLE kavrun_fields(
    number INTEGER PRIMARY KEY,
    name BLOB NOT NULL,
    type INTEGER NOT NULL,
    width INTEGER NOT NULL);
CREATE TABLE records(
    id INTEGER PRIMARY KEY,
    extension BLOB NOT NULL,
    annotation BLOB NOT NULL,
    marked INTEGER NOT NULL DEFAULT 0);
CREATE INDEX records_marked ON records(id) WHERE marked <> 0;
COMMIT;
)sql";

inline constexpr char kInsertFieldSql[] =
    "INSERT INTO kavrun_fields(number, name, type, width) VALUES(?1, ?2, ?3, ?4)";
inline constexpr char kReadFormatSql[] = "SELECT value FROM kavrun_meta WHERE key = 'format'";
inline constexpr char kReadFieldsSql[] =
    "SELECT number, name, type, width FROM kavrun_fields ORDER BY number";

inline constexpr char kCreateIndexTableSql[] = R"sql(
DROP TABLE IF EXISTS enx.keys;
CREATE TABLE enx.keys(
    key BLOB NOT NULL,
    id INTEGER NOT NULL,
    PRIMARY KEY(key, id)) WITHOUT ROWID;
)sql";

inline constexpr char kFillIndexFromExtensionSql[] =
    "INSERT INTO enx.keys(key, id) "
    "SELECT kavrun_key(extension, ?1, ?2), id FROM records ORDER BY 1, 2";
inline constexpr char kFillIndexFromAnnotationSql[] =
    "INSERT INTO enx.keys(key, id) "
    "SELECT kavrun_key(annotation, ?1, ?2), id FROM records ORDER BY 1, 2";
inline constexpr char kDropMarkedKeysFromExtensionSql[] =
    "DELETE FROM enx.keys WHERE (key, id) IN "
    "(SELECT kavrun_key(extension, ?1, ?2), id FROM records WHERE marked <> 0)";
inline constexpr char kDropMarkedKeysFromAnnotationSql[] =
    "DELETE FROM enx.keys WHERE (key, id) IN "
    "(SELECT kavrun_key(annotation, ?1, ?2), id FROM records WHERE marked <> 0)";

}  // namespace kavrun::store
