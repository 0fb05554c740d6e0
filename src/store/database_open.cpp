// Opening the records' file: its checks, its schema and the upgrade of an
// older one, and the connection's settings.

#include "store/database_impl.h"

#include <utility>

#include "store/schema_sql.h"
#include "store/sqlite_problem.h"

namespace kavrun {

using store::ProblemOf;
using store::Statement;
using store::Transaction;

namespace {

// kavrun_key(value, flags, width): the index key, for statements that search
// the records themselves.
void KeyFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    // The value is read as a blob, so its bytes pass unchanged whatever its text encoding. A NULL
    // gives a null pointer with size 0 and is read as empty. SQLITE_TRANSIENT makes SQLite copy
    // the key, which ends with this call.
    const auto* bytes = static_cast<const char*>(sqlite3_value_blob(arguments[0]));
    const int size = sqlite3_value_bytes(arguments[0]);
    const Text key = NormaliseKey(
        std::string_view(bytes == nullptr ? "" : bytes, static_cast<std::size_t>(size)),
        sqlite3_value_int(arguments[1]), sqlite3_value_int(arguments[2]));
    sqlite3_result_blob64(context, key.empty() ? "" : key.data(), key.size(), SQLITE_TRANSIENT);
}

}  // namespace

// The file is checked before any connection is made, so a missing file and an unwritable one each
// get their own problem. Every later step runs only after the one before succeeded, and any
// failure closes the connection before its SQLite code is mapped through ProblemOf.
bool ExtensionDatabase::Impl::open(const std::filesystem::path& path) {
    if (db_ != nullptr) {
        return fail(StoreProblem::Failed);
    }
    const store::FileCheck check = store::CheckDatabaseFile(path);
    if (check != store::FileCheck::Usable) {
        return fail(check == store::FileCheck::Missing ? StoreProblem::Missing
                                                       : StoreProblem::NotWritable);
    }
    const std::optional<store::FileIdentity> before = store::IdentityOf(path);
    int result =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result == SQLITE_OK) {
        // Until the file is known to be ours, closing must not fold or
        // delete its log: a file kept aside keeps its log beside it.
        setLogKeptOnClose(true);
        // Before anything is read: a copy that is busy with the file is
        // waited for, not mistaken for damage.
        sqlite3_busy_timeout(db_, options_.busyTimeoutMs);
        // With extended codes on, ProblemOf and IsDamage receive subtypes such as the individual
        // I/O errors. readSchema masks them down where only the primary code matters.
        sqlite3_extended_result_codes(db_, 1);
        result = readSchema();
    }
    if (result == SQLITE_OK) {
        result = configureConnection();
    }
    if (result != SQLITE_OK) {
        close();
        return fail(ProblemOf(result));
    }
    // The log is left to SQLite's usual handling only once the schema and the connection settings
    // have both passed.
    setLogKeptOnClose(false);
    databaseFile_ = store::WatchedFile(path, before);
    path_ = path;
    cursor_ = 1;
    seenMain_ = readMainVersion();
    problem_ = StoreProblem::None;
    return true;
}

// Only exactly two fields are accepted, both of kFixedTextType and with positive widths, the shape
// readSchema later requires. The file is only created here: open must still be called to use it.
bool ExtensionDatabase::Impl::create(const std::filesystem::path& path,
                                     const std::vector<FieldDescriptor>& fields,
                                     store::ExistingFile existing) {
    if (fields.size() != 2 || fields[0].typeCode != kFixedTextType ||
        fields[1].typeCode != kFixedTextType || fields[0].width <= 0 || fields[1].width <= 0) {
        return fail(StoreProblem::Failed);
    }
    std::vector<store::FieldRow> rows;
    for (const FieldDescriptor& field : fields) {
        rows.push_back({field.name, field.typeCode, field.width});
    }
    const int result = store::CreateDatabaseFile(path, rows, existing);
    if (result != SQLITE_OK) {
        return fail(ProblemOf(result));
    }
    problem_ = StoreProblem::None;
    return true;
}

// An open transaction is rolled back first. Everything that uses the connection is dropped before
// sqlite3_close, and the cursor, record map and change tracking are reset so a later open starts
// fresh. Calling this with nothing open is harmless.
void ExtensionDatabase::Impl::close() {
    if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0) {
        store::execute(db_, "ROLLBACK");
    }
    blocks_ = {};
    index_.reset();
    statements_ = {};
    numbers_ = {};
    numbered_.reset();
    cursor_ = 1;
    changes_ = {true, {}};
    found_.reset();
    movedLogFolded_ = false;
    if (db_ != nullptr) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

// With SQLITE_FCNTL_PERSIST_WAL set to 1, the WAL and shared-memory files stay on disk after the
// last connection closes instead of being deleted.
void ExtensionDatabase::Impl::setLogKeptOnClose(bool kept) {
    int flag = kept ? 1 : 0;
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &flag);
}

// Always returns false, so callers can record the problem and fail in one statement.
bool ExtensionDatabase::Impl::fail(StoreProblem problem) {
    problem_ = problem;
    return false;
}

// Missing tables make the format statement fail with a plain SQLITE_ERROR, which is reported as
// SQLITE_NOTADB. Other errors, such as busy or I/O, pass through unchanged so they are not taken
// for a foreign file. The single format row must name kFormatName.
int ExtensionDatabase::Impl::readSchema() {
    Statement format(db_, store::kReadFormatSql);
    if (!format.valid()) {
        const int error = sqlite3_extended_errcode(db_);
        // A database without our tables is not ours.
        return (error & 0xFF) == SQLITE_ERROR ? SQLITE_NOTADB : error;
    }
    {
        auto use = format.use();
        const int result = use.step();
        if (result != SQLITE_ROW && result != SQLITE_DONE) {
            return sqlite3_extended_errcode(db_);
        }
        if (result != SQLITE_ROW || use.bytes(0) != store::kFormatName) {
            return SQLITE_NOTADB;
        }
    }
    Statement fields(db_, store::kReadFieldsSql);
    if (!fields.valid()) {
        return SQLITE_NOTADB;
    }
    auto use = fields.use();
    int found = 0;
    int result = SQLITE_ROW;
    while ((result = use.step()) == SQLITE_ROW) {
        const long long number = use.integer(0);
        const long long type = use.integer(2);
        const long long fieldWidth = use.integer(3);
        // Every field row must have number 1 or 2, the fixed text type and a width from 1 to
        // 1048576, or the file is not ours. Exactly two rows must be found.
        if (number < 1 || number > 2 || type != kFixedTextType || fieldWidth <= 0 ||
            fieldWidth > (1 << 20)) {
            return SQLITE_NOTADB;
        }
        fieldNames_[static_cast<std::size_t>(number - 1)] = use.bytes(1);
        fieldWidths_[static_cast<std::size_t>(number - 1)] = static_cast<int>(fieldWidth);
        ++found;
    }
    if (result != SQLITE_DONE) {
        return sqlite3_extended_errcode(db_);
    }
    return found == 2 ? SQLITE_OK : SQLITE_NOTADB;
}

int ExtensionDatabase::Impl::configureConnection() {
    int result =
        store::executeWaitingWhileBusy(db_, "PRAGMA journal_mode=WAL", options_.busyTimeoutMs);
    if (result != SQLITE_OK) {
        return sqlite3_extended_errcode(db_);
    }
    store::execute(db_, "PRAGMA synchronous=FULL");
    // Sorts too large for the cache (the new keys of a large import) are
    // merged in memory rather than through temporary files.
    store::execute(db_, "PRAGMA temp_store=MEMORY");
    result = upgradeSchema();
    if (result != SQLITE_OK) {
        return result;
    }
    if (sqlite3_create_function_v2(db_, "kavrun_key", 3,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   &KeyFunction, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return SQLITE_ERROR;
    }
    const bool prepared = statements_.prepare(db_);
    numbers_ = store::RecordNumbers(db_);
    blocks_ = store::NumberBlocks(db_);
    // Both hooks receive this as their user data, so this Impl must stay at its address while the
    // connection is open.
    sqlite3_update_hook(db_, &rowChanged, this);
    sqlite3_rollback_hook(db_, &rolledBack, this);
    return prepared && numbers_.valid() ? SQLITE_OK : sqlite3_extended_errcode(db_);
}

// The first column of the needs-upgrade row is 0 when no upgrade is needed. Otherwise the upgrade
// SQL runs inside its own transaction and must commit.
int ExtensionDatabase::Impl::upgradeSchema() {
    Statement needed(db_, store::kNeedsUpgradeSql);
    auto use = needed.use();
    const int result = use.step();
    if (result != SQLITE_ROW) {
        return sqlite3_extended_errcode(db_);
    }
    if (use.integer(0) == 0) {
        return SQLITE_OK;
    }
    Transaction transaction(db_);
    if (!transaction.begun()) {
        return transaction.beginResult();
    }
    if (!store::execute(db_, store::kUpgradeSchemaSql) || !transaction.commit()) {
        return sqlite3_extended_errcode(db_);
    }
    return SQLITE_OK;
}

}  // namespace kavrun
