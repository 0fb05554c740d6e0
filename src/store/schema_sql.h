#pragma once

// The SQL that makes the database file and the index file (the index the program asks
// for is in schema/).

namespace kavrun::store {

inline constexpr char kFormatName[] = "kavrun-extension-database";
inline constexpr int kBusyTimeoutMs = 5000;

// Texts are BLOBs: they are GBK bytes, not UTF-8. A record's id never
// changes and ids grow in the order records are added, so a record's number
// is its rank by id. The partial index finds marked records at once.
//
// The stamp advances with every committed change of the records' keys; the
// index file carries the stamp it was last brought up to, so an index that
// missed a change (a crash between the two files' commits, a copy that ran
// without it, an old file put back) is known to be stale. The identity ties
// an index file to the database it was built for.
inline constexpr char kCreateSchemaSql[] = R"sql(
PRAGMA journal_mode = WAL;
BEGIN;
CREATE TABLE kavrun_meta(key TEXT PRIMARY KEY, value BLOB NOT NULL);
INSERT INTO kavrun_meta(key, value) VALUES('format', CAST('kavrun-extension-database' AS BLOB));
INSERT INTO kavrun_meta(key, value) VALUES('version', 2);
INSERT INTO kavrun_meta(key, value) VALUES('identity', randomblob(16));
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
CREATE TABLE kavrun_stamp(stamp INTEGER NOT NULL);
INSERT INTO kavrun_stamp(stamp) VALUES(1);
COMMIT;
)sql";

// A database written by the first version of the program lacks the identity
// and the stamp; they are added once, after the file was found to be ours.
inline constexpr char kUpgradeSchemaSql[] = R"sql(
INSERT OR IGNORE INTO kavrun_meta(key, value) VALUES('identity', randomblob(16));
CREATE TABLE IF NOT EXISTS kavrun_stamp(stamp INTEGER NOT NULL);
INSERT INTO kavrun_stamp(stamp) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM kavrun_stamp);
UPDATE kavrun_meta SET value = 2 WHERE key = 'version';
)sql";

inline constexpr char kInsertFieldSql[] =
    "INSERT INTO kavrun_fields(number, name, type, width) VALUES(?1, ?2, ?3, ?4)";
inline constexpr char kReadFormatSql[] = "SELECT value FROM kavrun_meta WHERE key = 'format'";
inline constexpr char kReadFieldsSql[] =
    "SELECT number, name, type, width FROM kavrun_fields ORDER BY number";
inline constexpr char kNeedsUpgradeSql[] =
    "SELECT (SELECT count(*) FROM sqlite_schema WHERE name = 'kavrun_stamp') = 0 "
    "OR (SELECT count(*) FROM kavrun_meta WHERE key = 'identity') = 0";

// The index file: one row of what it was built for, and the keys.
inline constexpr char kIndexFormatName[] = "kavrun-index-3";

inline constexpr char kCreateIndexTablesSql[] = R"sql(
DROP TABLE IF EXISTS enx.keys;
DROP TABLE IF EXISTS enx.index_meta;
DROP TABLE IF EXISTS enx.number_blocks;
CREATE TABLE enx.index_meta(
    format TEXT NOT NULL,
    identity BLOB NOT NULL,
    flags INTEGER NOT NULL,
    field INTEGER NOT NULL,
    width INTEGER NOT NULL,
    stamp INTEGER NOT NULL);
CREATE TABLE enx.keys(
    key BLOB NOT NULL,
    id INTEGER NOT NULL,
    PRIMARY KEY(key, id)) WITHOUT ROWID;
CREATE TABLE enx.number_blocks(
    block INTEGER PRIMARY KEY,
    live INTEGER NOT NULL);
)sql";

// How many records each block of 256 ids holds (see number_blocks.h).
inline constexpr char kFillNumberBlocksSql[] =
    "INSERT INTO enx.number_blocks(block, live) "
    "SELECT id >> 8, count(*) FROM main.records GROUP BY id >> 8";

inline constexpr char kWriteIndexMetaSql[] =
    "INSERT INTO enx.index_meta(format, identity, flags, field, width, stamp) "
    "SELECT ?1, (SELECT value FROM main.kavrun_meta WHERE key = 'identity'), ?2, ?3, ?4, "
    "(SELECT stamp FROM main.kavrun_stamp)";

// One row when the index file was built for this database, with these
// settings, and is up to date with its records.
inline constexpr char kIndexIsCurrentSql[] =
    "SELECT 1 FROM enx.index_meta WHERE format = ?1 AND flags = ?2 AND field = ?3 "
    "AND width = ?4 AND identity = (SELECT value FROM main.kavrun_meta WHERE key = 'identity') "
    "AND stamp = (SELECT stamp FROM main.kavrun_stamp)";

// A change of the keys advances both stamps; the index's only when it was
// current, so a stale index never looks current afterwards.
inline constexpr char kAdvanceIndexStampSql[] =
    "UPDATE enx.index_meta SET stamp = stamp + 1 "
    "WHERE stamp = (SELECT stamp FROM main.kavrun_stamp)";
inline constexpr char kAdvanceStampSql[] = "UPDATE main.kavrun_stamp SET stamp = stamp + 1";

// The keys of the records from id ?3 on (all of them when it is not bound).
inline constexpr char kFillIndexFromExtensionSql[] =
    "INSERT INTO enx.keys(key, id) "
    "SELECT kavrun_key(extension, ?1, ?2), id FROM records WHERE id >= coalesce(?3, 0) "
    "ORDER BY 1, 2";
inline constexpr char kFillIndexFromAnnotationSql[] =
    "INSERT INTO enx.keys(key, id) "
    "SELECT kavrun_key(annotation, ?1, ?2), id FROM records WHERE id >= coalesce(?3, 0) "
    "ORDER BY 1, 2";
inline constexpr char kDropMarkedKeysFromExtensionSql[] =
    "DELETE FROM enx.keys WHERE (key, id) IN "
    "(SELECT kavrun_key(extension, ?1, ?2), id FROM records WHERE marked <> 0)";
inline constexpr char kDropMarkedKeysFromAnnotationSql[] =
    "DELETE FROM enx.keys WHERE (key, id) IN "
    "(SELECT kavrun_key(annotation, ?1, ?2), id FROM records WHERE marked <> 0)";

}  // namespace kavrun::store
