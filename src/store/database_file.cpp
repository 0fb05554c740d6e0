/*
 * Manages the database file on disk: checks that it can be read and written, builds a new empty
 * database under a ".creating" name and renames it into place, and moves a file aside together
 * with its -wal, -shm and -journal files. CreateDatabaseFile holds an exclusive flock on the
 * containing folder through CreatorsTurn for its whole run, so creators in one folder run one
 * after another. A replaced file whose journals still hold data is moved to a free ".replaced"
 * name by MoveDatabaseFile. Otherwise its journals are deleted, and only then is the built file
 * renamed over the path.
 */
#include "store/database_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>

#include "store/schema_sql.h"
#include "store/sqlite_statement.h"

namespace kavrun::store {

namespace {

// MoveDatabaseFile walks these in this order, and each is moved before the main file.
constexpr std::array<const char*, 3> kJournalSuffixes{"-wal", "-shm", "-journal"};
// A write-ahead log holds records only past its 32-byte header.
constexpr std::uintmax_t kWalHeaderBytes = 32;

// The suffix is appended to the whole name, not put in place of the extension: "a.db" with "-wal"
// gives "a.db-wal".
std::filesystem::path WithSuffix(const std::filesystem::path& file, const char* suffix) {
    std::filesystem::path result = file;
    result += suffix;
    return result;
}

std::uintmax_t SizeOf(const std::filesystem::path& file) {
    std::error_code error;
    // Any error reads as size 0, so a missing file counts as empty.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

bool Exists(const std::filesystem::path& file) {
    std::error_code error;
    // symlink_status makes a dangling symlink count as existing; an error gives a status that
    // reads as not existing.
    return std::filesystem::exists(std::filesystem::symlink_status(file, error));
}

// Journal files that may hold what the database file does not.
bool JournalsHoldData(const std::filesystem::path& file) {
    // A log of 32 bytes or fewer holds only its header and no frames.
    return SizeOf(WithSuffix(file, "-wal")) > kWalHeaderBytes ||
           SizeOf(WithSuffix(file, "-journal")) > 0;
}

std::filesystem::path FreeName(const std::filesystem::path& base) {
    std::filesystem::path candidate = base;
    // Tries base, then base-2, base-3 and so on, until neither the name nor its -wal exists:
    // "x.replaced" taken gives "x.replaced-2".
    for (int n = 2; Exists(candidate) || Exists(WithSuffix(candidate, "-wal")); ++n) {
        candidate = base;
        candidate += "-" + std::to_string(n);
    }
    return candidate;
}

// Creators of a database in one folder take turns, so that a copy that finds
// the file missing at the same moment as another never replaces the file the
// other has just put in place and started writing to. The folder itself is
// locked: no lock file is left behind.
class CreatorsTurn {
  public:
    // A path with no parent locks the current folder, ".".
    explicit CreatorsTurn(const std::filesystem::path& file)
        : folder_(::open(file.has_parent_path() ? file.parent_path().c_str() : ".",
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (folder_ >= 0) {
            // Retried only while a signal interrupts the wait.
            while (::flock(folder_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    // Closing the descriptor releases the lock.
    ~CreatorsTurn() {
        if (folder_ >= 0) {
            ::close(folder_);
        }
    }
    // A copy would close the same descriptor twice.
    CreatorsTurn(const CreatorsTurn&) = delete;
    CreatorsTurn& operator=(const CreatorsTurn&) = delete;

  private:
    int folder_;
};

// Errors are ignored: whichever of the four files exist are removed.
void RemoveOwnFiles(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::remove(file, error);
    for (const char* suffix : kJournalSuffixes) {
        std::filesystem::remove(WithSuffix(file, suffix), error);
    }
}

}  // namespace

FileCheck CheckDatabaseFile(const std::filesystem::path& path) {
    std::error_code error;
    // Anything present at the path that is not a regular file, such as a folder, reports
    // NotWritable rather than Missing.
    if (!std::filesystem::is_regular_file(path, error)) {
        return Exists(path) ? FileCheck::NotWritable : FileCheck::Missing;
    }
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // The folder needs write and search permission, since SQLite creates and removes the journal
    // files there.
    if (::access(path.c_str(), R_OK | W_OK) != 0 || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        return FileCheck::NotWritable;
    }
    return FileCheck::Usable;
}

int CreateDatabaseFile(const std::filesystem::path& path, const std::vector<FieldRow>& fields,
                       ExistingFile existing) {
    // The lock covers everything from the existence check to the final rename.
    const CreatorsTurn turn(path);
    if (existing == ExistingFile::Keep && Exists(path)) {
        return SQLITE_OK;
    }
    const std::filesystem::path building = WithSuffix(path, ".creating");
    // Leftovers of an earlier build that did not finish are removed first.
    RemoveOwnFiles(building);
    sqlite3* db = nullptr;
    int result =
        sqlite3_open_v2(building.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result == SQLITE_OK) {
        result = sqlite3_exec(db, kCreateSchemaSql, nullptr, nullptr, nullptr);
    }
    // Fields are stored with 1-based positions: fields[0] goes in as 1. The loop stops at the
    // first failure.
    for (std::size_t i = 0; result == SQLITE_OK && i < fields.size(); ++i) {
        Statement insert(db, kInsertFieldSql);
        if (!insert.use()
                 .bind(1, static_cast<long long>(i + 1))
                 .bindBytes(2, fields[i].name)
                 .bind(3, fields[i].type)
                 .bind(4, fields[i].width)
                 .run()) {
            result = sqlite3_extended_errcode(db);
        }
    }
    // Closing the only connection folds the log into the file and removes it.
    const int closed = sqlite3_close(db);
    // A failing close is reported only when nothing failed before it.
    if (result == SQLITE_OK && closed != SQLITE_OK) {
        result = closed;
    }
    // On failure only the built files are removed; the file at the path is left as it was.
    if (result != SQLITE_OK) {
        RemoveOwnFiles(building);
        return result;
    }
    // A journal left by the replaced file must never be applied to the new one.
    if (JournalsHoldData(path)) {
        // When the old file cannot be moved aside, nothing is replaced.
        if (!MoveDatabaseFile(path, FreeName(WithSuffix(path, ".replaced")))) {
            RemoveOwnFiles(building);
            return SQLITE_CANTOPEN;
        }
    } else {
        // Journals without data are removed, so none of them can be taken for the new file's.
        std::error_code error;
        for (const char* suffix : kJournalSuffixes) {
            std::filesystem::remove(WithSuffix(path, suffix), error);
        }
    }
    std::error_code error;
    // The rename replaces whatever file is at the path.
    std::filesystem::rename(building, path, error);
    if (error) {
        RemoveOwnFiles(building);
        return SQLITE_CANTOPEN;
    }
    return SQLITE_OK;
}

bool MoveDatabaseFile(const std::filesystem::path& file, const std::filesystem::path& kept) {
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moved;
    // Renames back what was moved, newest first, and returns false so a failure can simply return
    // undo().
    const auto undo = [&moved] {
        std::error_code error;
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            std::filesystem::rename(it->second, it->first, error);
        }
        return false;
    };
    for (const char* suffix : kJournalSuffixes) {
        const std::filesystem::path from = WithSuffix(file, suffix);
        // Journals that are not there are passed over.
        if (!Exists(from)) {
            continue;
        }
        std::error_code error;
        std::filesystem::rename(from, WithSuffix(kept, suffix), error);
        if (error) {
            return undo();
        }
        moved.emplace_back(from, WithSuffix(kept, suffix));
    }
    // A missing main file is not a failure: only its journals are moved then.
    if (Exists(file)) {
        std::error_code error;
        std::filesystem::rename(file, kept, error);
        if (error) {
            return undo();
        }
    }
    return true;
}

}  // namespace kavrun::store
