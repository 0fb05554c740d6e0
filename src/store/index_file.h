#pragma once

// The index file, attached to the database's connection as "enx": the keys
// of one field, each with its record's id, and a row saying which database,
// settings and stamp they were built for. An index that is current is used as
// it is; one that is stale or of another build is rebuilt in place, inside a
// transaction, so another copy that has the same file attached goes on seeing
// a consistent index. Only a file that SQLite cannot read as a database is
// replaced.

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/text.h"
#include "store/sqlite_statement.h"

namespace kavrun::store {

struct IndexSettings {
    int flags = 0;
    int field = 1;
    int width = 0;
};

class IndexFile {
  public:
    // Attaches the file (created empty when missing) and brings it up to
    // date, waiting up to `busyTimeoutMs` for another copy that holds it.
    // `sqliteError` gets SQLite's result when that failed.
    static std::unique_ptr<IndexFile> Attach(sqlite3* db, const std::filesystem::path& file,
                                             const IndexSettings& settings, int busyTimeoutMs,
                                             int& sqliteError);
    ~IndexFile();
    IndexFile(const IndexFile&) = delete;
    IndexFile& operator=(const IndexFile&) = delete;

    const IndexSettings& settings() const { return settings_; }
    const std::filesystem::path& file() const { return file_; }

    // The key of a stored value of the indexed field.
    Text keyOf(std::string_view storedValue) const;

    bool insert(std::string_view key, long long id);
    // The keys of every record from this id on, in one sorted pass.
    bool insertKeysFrom(long long firstId);
    bool remove(std::string_view key, long long id);
    // The lowest id of at least `fromId` under the key, with the record's
    // fields.
    Statement& find() { return find_; }
    // The lowest id, other than `?2`, of a record not delete-marked under the
    // key `?1`.
    Statement& firstUnmarked() { return firstUnmarked_; }

    // Inside the caller's transaction.
    bool isCurrent();
    bool rebuild();
    bool dropMarkedKeys();
    bool removeAllKeys();
    // Marks a change of the keys: advances the stamps of the database and of
    // the index, rebuilding the index when it had fallen behind.
    bool advanceStamp();

  private:
    IndexFile(sqlite3* db, std::filesystem::path file, const IndexSettings& settings);
    bool prepare();
    bool bringUpToDate(int busyTimeoutMs, int& sqliteError);

    sqlite3* db_;
    std::filesystem::path file_;
    IndexSettings settings_;
    Statement find_;
    Statement firstUnmarked_;
    Statement insert_;
    Statement remove_;
    Statement isCurrent_;
    Statement advanceIndexStamp_;
    Statement advanceStamp_;
};

// Attaches nothing: removes a damaged index file and its journal files, which
// hold nothing that the records do not.
void RemoveIndexFile(const std::filesystem::path& file);

}  // namespace kavrun::store
