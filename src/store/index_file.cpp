/*
 * Keeps a separate SQLite file, attached to the database connection as the schema enx, that maps
 * normalised keys of one field to record ids, for lookups joined against main.records. Attach
 * makes sure the file exists and attaches it. bringUpToDate then switches it to WAL and either
 * trusts it, when its meta row matches this build's format and settings, or rebuilds it inside one
 * transaction. Prepared statements are tied to the tables as they stand, so prepare runs again
 * after each rebuild, and the destructor finalises them all before it detaches the file.
 */
#include "store/index_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "store/schema_sql.h"
#include "store/stored_text.h"
#include "store/transaction.h"

namespace kavrun::store {

namespace {

// Finds a key from the cursor on, reading the found record's fields in the
// same statement, so one statement serves a lookup.
constexpr char kFindSql[] =
    "SELECT k.id, r.extension, r.annotation "
    "FROM enx.keys AS k JOIN main.records AS r ON r.id = k.id "
    "WHERE k.key = ?1 AND k.id >= ?2 ORDER BY k.id LIMIT 1";

// Binding ?2 to an id no record has passes over nothing; the join on marked = 0 skips
// delete-marked records even while their keys are still in enx.keys.
constexpr char kFirstUnmarkedSql[] =
    "SELECT k.id FROM enx.keys AS k JOIN main.records AS r ON r.id = k.id "
    "WHERE k.key = ?1 AND r.marked = 0 AND k.id <> ?2 ORDER BY k.id LIMIT 1";

// The connection may not create files; an empty file is an empty database.
bool EnsureFileExists(const std::filesystem::path& file) {
    // O_CREAT without O_TRUNC: an existing index file is opened and left as it is, and a missing
    // one is created empty with mode 0644 before the umask.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return false;
    }
    ::close(descriptor);
    return true;
}

}  // namespace

std::unique_ptr<IndexFile> IndexFile::Attach(sqlite3* db, const std::filesystem::path& file,
                                             const IndexSettings& settings, int busyTimeoutMs,
                                             int& sqliteError) {
    // Reset first, so after a nullptr the caller reads this call's code and not an older one.
    sqliteError = SQLITE_OK;
    if (!EnsureFileExists(file)) {
        // The file could be neither opened nor created; this is reported as SQLite's cannot-open
        // code, so the caller maps it like any other SQLite failure.
        sqliteError = SQLITE_CANTOPEN;
        return nullptr;
    }
    {
        // The path is bound as a parameter rather than spliced into the SQL, so quotes in it need
        // no escaping.
        Statement attach(db, "ATTACH DATABASE ?1 AS enx");
        auto use = attach.use();
        use.bindText(1, file.native());
        if (use.step() != SQLITE_DONE) {
            sqliteError = sqlite3_errcode(db);
            return nullptr;
        }
    }
    // Made with new because the constructor is private; from here on the destructor owns the
    // DETACH, so a failed bringUpToDate only has to return.
    std::unique_ptr<IndexFile> index(new IndexFile(db, file, settings));
    if (!index->bringUpToDate(busyTimeoutMs, sqliteError)) {
        return nullptr;  // detached by the destructor
    }
    return index;
}

IndexFile::IndexFile(sqlite3* db, std::filesystem::path file, const IndexSettings& settings)
    : db_(db), file_(std::move(file)), settings_(settings) {}

IndexFile::~IndexFile() {
    find_ = {};
    firstUnmarked_ = {};
    insert_ = {};
    remove_ = {};
    isCurrent_ = {};
    advanceIndexStamp_ = {};
    advanceStamp_ = {};
    if (sqlite3_get_autocommit(db_) == 0) {
        execute(db_, "ROLLBACK");
    }
    execute(db_, "DETACH DATABASE enx");
}

bool IndexFile::bringUpToDate(int busyTimeoutMs, int& sqliteError) {
    // The journal mode is set before any table is read, so that a file that
    // is not a database at all shows here.
    sqliteError = executeWaitingWhileBusy(db_, "PRAGMA enx.journal_mode=WAL", busyTimeoutMs);
    if (sqliteError != SQLITE_OK) {
        // The extended code replaces the plain one, so the caller can tell busy, read-only and
        // not-a-database failures apart.
        sqliteError = sqlite3_extended_errcode(db_);
        return false;
    }
    // Losing the last commits of the index costs a rebuild, never a record.
    execute(db_, "PRAGMA enx.synchronous=NORMAL");
    // This first prepare only serves the isCurrent check below; its result is ignored because on a
    // file of another build the tables may not exist yet.
    prepare();  // may fail on a file of another build; checked after the rebuild
    // Fast path: a current index needs neither a transaction nor a rebuild.
    if (isCurrent_.valid() && isCurrent()) {
        return prepare();
    }
    Transaction transaction(db_);
    if (!transaction.begun()) {
        sqliteError = transaction.beginResult();
        return false;
    }
    // Another copy may have brought it up to date while this one waited.
    if (!(isCurrent_.valid() && isCurrent()) && !rebuild()) {
        sqliteError = sqlite3_extended_errcode(db_);
        return false;
    }
    if (!transaction.commit()) {
        sqliteError = sqlite3_extended_errcode(db_);
        return false;
    }
    return prepare();
}

bool IndexFile::prepare() {
    find_ = Statement(db_, kFindSql);
    firstUnmarked_ = Statement(db_, kFirstUnmarkedSql);
    insert_ = Statement(db_, "INSERT INTO enx.keys(key, id) VALUES(?1, ?2)");
    remove_ = Statement(db_, "DELETE FROM enx.keys WHERE key = ?1 AND id = ?2");
    isCurrent_ = Statement(db_, kIndexIsCurrentSql);
    advanceIndexStamp_ = Statement(db_, kAdvanceIndexStampSql);
    advanceStamp_ = Statement(db_, kAdvanceStampSql);
    return find_.valid() && firstUnmarked_.valid() && insert_.valid() && remove_.valid() &&
           isCurrent_.valid() && advanceIndexStamp_.valid() && advanceStamp_.valid();
}

Text IndexFile::keyOf(std::string_view storedValue) const {
    return NormaliseKey(storedValue, settings_.flags, settings_.width);
}

bool IndexFile::insert(std::string_view key, long long id) {
    return insert_.use().bindBytes(1, key).bind(2, id).run();
}

bool IndexFile::insertKeysFrom(long long firstId) {
    Statement fill(db_, settings_.field == kExtensionField ? kFillIndexFromExtensionSql
                                                           : kFillIndexFromAnnotationSql);
    return fill.use().bind(1, settings_.flags).bind(2, settings_.width).bind(3, firstId).run();
}

bool IndexFile::remove(std::string_view key, long long id) {
    return remove_.use().bindBytes(1, key).bind(2, id).run();
}

bool IndexFile::isCurrent() {
    auto use = isCurrent_.use();
    use.bindText(1, kIndexFormatName)
        .bind(2, settings_.flags)
        .bind(3, settings_.field)
        .bind(4, settings_.width);
    // A row comes back only when the meta row matches the format name and all three settings; a
    // change of flags, field or width alone makes the whole index stale.
    return use.step() == SQLITE_ROW;
}

bool IndexFile::rebuild() {
    if (!execute(db_, kCreateIndexTablesSql)) {
        return false;
    }
    Statement fill(db_, settings_.field == kExtensionField ? kFillIndexFromExtensionSql
                                                           : kFillIndexFromAnnotationSql);
    Statement meta(db_, kWriteIndexMetaSql);
    // Keys first, then the number blocks, then the meta row: the index is declared current only
    // after everything it vouches for is written, and a failure leaves the meta row unwritten
    // inside the caller's transaction.
    const bool done = fill.use().bind(1, settings_.flags).bind(2, settings_.width).run() &&
                      execute(db_, kFillNumberBlocksSql) &&
                      meta.use()
                          .bindText(1, kIndexFormatName)
                          .bind(2, settings_.flags)
                          .bind(3, settings_.field)
                          .bind(4, settings_.width)
                          .run();
    // The tables were made anew: statements prepared on the old ones go.
    return done && prepare();
}

bool IndexFile::dropMarkedKeys() {
    Statement drop(db_, settings_.field == kExtensionField ? kDropMarkedKeysFromExtensionSql
                                                           : kDropMarkedKeysFromAnnotationSql);
    return drop.use().bind(1, settings_.flags).bind(2, settings_.width).run();
}

bool IndexFile::removeAllKeys() {
    // Both tables are emptied together so the block counts keep agreeing with the keys.
    return execute(db_, "DELETE FROM enx.keys") && execute(db_, "DELETE FROM enx.number_blocks");
}

bool IndexFile::advanceStamp() {
    if (!advanceIndexStamp_.use().run()) {
        return false;
    }
    // One changed row means the index stamp moved along with the database's; no row means the
    // index had fallen behind, and it is rebuilt after the database stamp moves.
    const bool wasCurrent = sqlite3_changes(db_) == 1;
    if (!advanceStamp_.use().run()) {
        return false;
    }
    return wasCurrent || rebuild();
}

void RemoveIndexFile(const std::filesystem::path& file) {
    std::error_code error;
    // The empty suffix is the file itself, removed last; each error is swallowed so a missing part
    // is passed over and every part is tried.
    for (const char* suffix : {"-wal", "-shm", "-journal", ""}) {
        std::filesystem::path part = file;
        part += suffix;
        std::filesystem::remove(part, error);
    }
}

}  // namespace kavrun::store
