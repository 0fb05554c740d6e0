#pragma once

// The SQL of the database file and the index file.

namespace kavrun::store {

inline constexpr char kFormatName[] = "kavrun-extension-database";
inline constexpr int kBusyTimeoutMs = 5000;

// Texts are BLOBs: they are GBK bytes, not UTF-8. Record numbers run from 1
// to the count without gaps; the partial index finds marked records at once.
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
    number INTEGER PRIMARY KEY,
    extension BLOB NOT NULL,
    annotation BLOB NOT NULL,
    marked INTEGER NOT NULL DEFAULT 0);
CREATE INDEX records_marked ON records(number) WHERE marked <> 0;
COMMIT;
)sql";

inline constexpr char kInsertFieldSql[] =
    "INSERT INTO kavrun_fields(number, name, type, width) VALUES(?1, ?2, ?3, ?4)";
inline constexpr char kReadFormatSql[] = "SELECT value FROM kavrun_meta WHERE key = 'format'";
inline constexpr char kReadFieldsSql[] =
    "SELECT number, name, type, width FROM kavrun_fields ORDER BY number";

inline constexpr char kRenumberShiftSql[] = R"sql(
UPDATE records SET number = -r.renumbered
FROM (SELECT number AS old, ?1 - 1 + row_number() OVER (ORDER BY number) AS renumbered
      FROM records WHERE number >= ?1) AS r
WHERE records.number = r.old AND r.old <> r.renumbered
)sql";

inline constexpr char kCreateIndexTableSql[] = R"sql(
DROP TABLE IF EXISTS enx.keys;
CREATE TABLE enx.keys(
    key BLOB NOT NULL,
    number INTEGER NOT NULL,
    PRIMARY KEY(key, number)) WITHOUT ROWID;
)sql";

inline constexpr char kFillIndexFromExtensionSql[] =
    "INSERT INTO enx.keys(key, number) "
    "SELECT kavrun_key(extension, ?1, ?2), number FROM records ORDER BY 1, 2";
inline constexpr char kFillIndexFromAnnotationSql[] =
    "INSERT INTO enx.keys(key, number) "
    "SELECT kavrun_key(annotation, ?1, ?2), number FROM records ORDER BY 1, 2";

}  // namespace kavrun::store
