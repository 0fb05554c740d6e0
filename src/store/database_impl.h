#pragma once

// The store's one connection and everything it keeps. The operations are
// written in files by concern:
//   database_open.cpp          open, schema, upgrade, connection settings
//   database_cursor.cpp        the current record and record numbers
//   database_find.cpp          finding by key, and the found record's fields
//   database_reads.cpp         walks over the records and the change stamp
//   database_change_watch.cpp  other connections' commits, this one's changes
//   database_path_watch.cpp    another file put at the path
//   database_index.cpp         the index file's life
//   database_writes.cpp        add, change, mark, purge, empty
//   database_merge.cpp         the import's merge and batches

#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "store/database_file.h"
#include "store/database_statements.h"
#include "store/extension_database.h"
#include "store/index_file.h"
#include "store/number_blocks.h"
#include "store/record_numbers.h"
#include "store/transaction.h"
#include "store/watched_file.h"

namespace kavrun {

class ExtensionDatabase::Impl {
  public:
    explicit Impl(StoreOptions options)
        : options_(options), lookInterval_(options.fileCheckInterval) {}
    ~Impl() { close(); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Opening and closing (database_open.cpp).
    bool open(const std::filesystem::path& path);
    bool create(const std::filesystem::path& path, const std::vector<FieldDescriptor>& fields,
                store::ExistingFile existing);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    StoreProblem lastProblem() const { return problem_; }

    // The cursor (database_cursor.cpp).
    long long recordCount();
    long long recordNumber();
    bool goTo(long long number);
    bool isBeforeFirst() { return db_ != nullptr && (!sync() || !currentId()); }
    bool isAfterLast();
    void prepareRecordNumbers();

    // Finding (database_find.cpp).
    bool findByIndex(const Text& value);
    Text readField(int field);
    std::optional<Text> readFieldOf(RecordId id, int field);
    std::optional<RecordTexts> readTextsOf(RecordId id);
    long long numberOfKey(const Text& extension, bool exceptCurrent);

    // Walks (database_reads.cpp).
    bool hasMarked() { return db_ != nullptr && hasMarkedRecords().value_or(false); }
    bool readRecords(long long first, long long last, const RecordVisitor& visit);
    bool readSummaries(const SummaryVisitor& visit, long long* stamp);
    bool readIdentifiedRecords(const IdentifiedVisitor& visit);
    std::optional<long long> changeStamp();

    // Changes seen (database_change_watch.cpp).
    RecordChanges takeRecordChanges();
    long long otherConnectionsVersion();

    // Whether the path still names the open files, re-opening the database
    // now there when it was replaced (database_path_watch.cpp). A change
    // always looks, and false means it must not go on: the path names no
    // file (the records would go to one that is gone), or a file that could
    // not be opened. A read looks at most once per interval and, while the
    // path names nothing, goes on with the file it has.
    bool followPath(bool beforeChange);
    // An Open or Close by the caller ends any waiting for a file at the old path.
    bool openByCaller(const std::filesystem::path& path);
    void closeByCaller();

    // The index (database_index.cpp).
    std::filesystem::path indexPath(const Text& indexName) const;
    bool createIndex(const Text& indexName, int flags, const Text& fieldName);
    bool rebuildIndex();

    // Changes (database_writes.cpp).
    bool writeField(int field, const Text& value);
    bool writeBothFields(const Text& extension, const Text& annotation);
    bool appendRecord(const Text& extension, const Text& annotation);
    bool markDeleted();
    bool purgeDeleted();
    bool removeAll();

    // The import's merge and batches (database_merge.cpp).
    bool applyMerge(std::span<const RecordId> removals, std::span<const NewRecord> additions);
    void expectStampAtNextMerge(long long stamp) { expectedStamp_ = stamp; }
    bool mergeFoundChanges() const { return mergeFoundChanges_; }
    bool beginBatch();
    bool endBatch(bool commit);

  private:
    // database_open.cpp
    void setLogKeptOnClose(bool kept);
    bool fail(StoreProblem problem);
    int readSchema();
    int configureConnection();
    // A file of the first version gets its identity and stamp.
    int upgradeSchema();

    int width(int field) const { return fieldWidths_[static_cast<std::size_t>(field - 1)]; }

    // database_cursor.cpp
    // Where numbers come from: the index's block counts while the index is
    // current, else the map of all ids.
    bool blocksUsable() const { return index_ && !indexStale_; }
    bool mapReady() { return numbers_.loaded() || numbers_.load(); }
    std::optional<long long> countRecords();
    // The id of record `number`; nothing past the last record.
    std::optional<long long> idAt(long long number);
    // The number of the record with this id; nothing when it is gone.
    std::optional<long long> numberAt(long long id);
    bool recordExists(long long id);
    // The id of the current record; nothing when the table is empty (or the
    // cursor lies past the last record after another copy removed some).
    std::optional<long long> currentId();
    // Whether the number last worked out for a record still belongs to it:
    // nothing changed since, here or in another copy.
    bool numberedStillHolds() const;
    // The lowest id a search from the cursor may find: every id from the
    // first record, the record's own when it is known; nothing when the
    // file could not be read.
    std::optional<long long> firstIdFromCursor();

    // database_find.cpp
    // A search of the records themselves, for when the index cannot be trusted.
    bool findWithoutIndex(const Text& key);

    // database_reads.cpp
    bool readSummariesInSnapshot(const SummaryVisitor& visit, long long* stamp);
    std::optional<bool> hasMarkedRecords();

    // database_change_watch.cpp
    // Follows what other connections committed, then makes sure the map is
    // there. False when the file could not be read.
    // Every change and every walk starts here. A change that succeeded
    // added its notes to the block counts before it committed, so notes
    // still held were left by one that failed and was rolled back.
    bool sync();
    // `changed` tells whether another connection had committed.
    bool follow(bool* changed = nullptr);
    static long long readVersion(store::Statement& statement);
    long long readMainVersion() { return readVersion(statements_.mainVersion); }
    // Whether either file changed, by this connection or another, since the
    // last look: the pagers count it without a statement.
    bool filesChangedSinceLastLook();
    // Versions seen in a read: a change by another connection makes the map
    // be read again and the index be checked against the records.
    bool observe(long long mainVersion, long long indexVersion);
    // Another copy's change may have left the index behind (it ran without
    // it, or it was a copy of another database sharing the folder).
    void refreshIndex();
    // Rows of the records added or removed by this connection: their blocks
    // are counted again before the change commits.
    static void rowChanged(void* self, int operation, const char* database, const char* table,
                           sqlite3_int64 id);
    static void rolledBack(void* self) { static_cast<Impl*>(self)->blocks_.forgetNotes(); }
    void noteChanged(long long id);
    // Past this many the listeners are told that everything changed.
    static constexpr std::size_t kNamedChanges = 4096;

    // database_path_watch.cpp
    store::PathFinding lookAtFiles();
    // A file gone from its path leaves its log under the path's name, where
    // SQLite keeps it when the connection closes: a file put at the path
    // would read the old file's pages from it. The log is folded into the
    // old file and emptied before anything else opens the path (`schema`
    // nothing: every attached file).
    void foldLogIntoMovedFile(const char* schema);
    // Opens the file now at the path in place of the open one, with the index
    // attached as before. Listeners see it as another copy's change: the
    // versions and stamps read from the new file are set apart from the old
    // file's, so none of them can match.
    bool reopenAtPath();

    // database_index.cpp
    bool attachIndex(const std::filesystem::path& file, const store::IndexSettings& settings);
    bool recoverIndex();

    // database_writes.cpp
    // The opening of every change: the found record dropped, the file now at
    // the path followed, the write lock taken and other copies' commits
    // followed. False when the change must not be made.
    bool beginChange(std::optional<store::Transaction>& transaction);
    bool writeFieldInTransaction(int field, const Text& value);
    std::optional<long long> insertRecord(std::string_view extension, std::string_view annotation,
                                          bool withKey = true);
    bool purgeInTransaction(std::vector<long long>& purged);
    bool advanceStamp();

    // database_merge.cpp
    // Removes records and their keys; records already gone are passed over.
    // The keys go in key order, which visits the index's pages in turn.
    bool removeRecords(const std::vector<RecordId>& sortedIds, std::vector<long long>& removed);

    StoreOptions options_;
    StoreProblem problem_ = StoreProblem::None;
    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    std::array<Text, 2> fieldNames_;
    std::array<int, 2> fieldWidths_{kExtensionWidth, kAnnotationWidth};
    store::Cursor cursor_;
    store::RecordNumbers numbers_;
    store::NumberBlocks blocks_;
    // The number last worked out for a record, so that going back to it
    // (as a lookup that found nothing does) needs no new count.
    struct Numbered {
        long long number = 0;
        long long id = 0;
        long long mainVersion = 0;
        sqlite3_int64 changes = 0;
    };
    std::optional<Numbered> numbered_;
    // What this connection changed, for the listeners (see TakeRecordChanges).
    RecordChanges changes_;
    // The versions of the two files last seen, to notice other connections.
    long long seenMain_ = -1;
    long long seenIndex_ = -1;
    // The pagers' change counters at the last lookup.
    unsigned int pagerMain_ = 0;
    unsigned int pagerIndex_ = 0;
    // Set when the index could not be brought up to date: searches then go
    // through the records.
    bool indexStale_ = false;
    // The fields of the record the last search found, for the reads that
    // follow it; dropped by every other operation.
    struct FoundMark {
        bool set = false;
        void reset() { set = false; }
        explicit operator bool() const { return set; }
    };
    FoundMark found_;
    std::array<Text, 2> foundFields_;
    store::DatabaseStatements statements_;
    std::unique_ptr<store::IndexFile> index_;
    // The stamp the next merge must find, and whether the last one did not.
    std::optional<long long> expectedStamp_;
    bool mergeFoundChanges_ = false;
    // The files as they were opened, to notice another put at their path.
    store::WatchedFile databaseFile_;
    store::WatchedFile indexFile_;
    store::LookInterval lookInterval_;
    // Set while the file at the path could not be opened in place of a
    // replaced one: every look tries again.
    bool reopenPending_ = false;
    // Whether the log of a database gone from its path was folded into it.
    bool movedLogFolded_ = false;
    struct IndexAttachment {
        std::filesystem::path file;
        store::IndexSettings settings;
    };
    std::optional<IndexAttachment> reopenIndex_;
    // Added to the versions and stamps of the open file; moves past any value
    // they can reach at every re-open.
    static constexpr long long kReopenedVersionStep = 1LL << 40;
    long long versionBase_ = 0;
};

}  // namespace kavrun
