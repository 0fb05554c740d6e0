#pragma once

// The program's one persistent store: a table of extension records with a
// cursor, a delete mark and one index on the extension, kept in an SQLite
// file. The index lives in its own file beside the database and is kept
// between starts while it is current. Operations report success as flags;
// nothing is thrown.
//
// The store follows the file its path names: when another file is put there
// while it runs (a sync tool, a backup restored with `mv`), it opens that one
// in place of the old, and no change ever goes to a file gone from the path.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "store/stored_text.h"

namespace kavrun {

struct FieldDescriptor {
    Text name;
    int typeCode = 0;
    int width = 0;
};

// Why the last Open, Create or CreateIndex failed.
enum class StoreProblem {
    None,
    Missing,      // no file at the path
    Busy,         // another program holds the file locked beyond the busy timeout
    Damaged,      // SQLite reports it is not a database or corrupt, or it is not ours
    NotWritable,  // the file or its folder cannot be written
    Failed,       // anything else (input/output error, out of memory, bad arguments)
};

struct StoreOptions {
    // How long a change waits for another copy's write lock.
    int busyTimeoutMs = 5000;
    // How often a read looks whether the path still names the open file (a
    // sync tool or a restore may put another there, or remove it); a change
    // always looks first.
    std::chrono::milliseconds fileCheckInterval{200};
};

// A record's identity: it stays with the record through purges and through
// other copies' changes, unlike its number.
using RecordId = long long;

// What the import's duplicate walk needs of a record.
struct RecordSummary {
    long long number = 0;
    RecordId id = 0;
    std::string_view extension;
    long long annotationLength = 0;
    // Delete-marked: already gone for the user, removed by the next purge.
    bool marked = false;
};

// Both texts of a stored record.
struct RecordTexts {
    Text extension;
    Text annotation;
};

struct NewRecord {
    std::string_view extension;
    std::string_view annotation;
};

class ExtensionDatabase {
  public:
    explicit ExtensionDatabase(StoreOptions options = {});
    // Virtual so that tests can make a single operation fail.
    virtual ~ExtensionDatabase();
    ExtensionDatabase(const ExtensionDatabase&) = delete;
    ExtensionDatabase& operator=(const ExtensionDatabase&) = delete;

    virtual bool Open(const std::filesystem::path& path);
    virtual bool Create(const std::filesystem::path& path,
                        const std::vector<FieldDescriptor>& fields);
    // Create for a file found missing: when another copy has created the file
    // in the meantime, that file is kept and used, never replaced.
    virtual bool CreateIfMissing(const std::filesystem::path& path,
                                 const std::vector<FieldDescriptor>& fields);
    virtual bool CreateIndex(const Text& indexName, int flags, const Text& fieldName);
    virtual void Close();
    virtual bool PurgeDeleted();
    virtual long long RecordCount();
    virtual long long RecordNumber();
    virtual bool GoTo(long long number);
    virtual bool IsBeforeFirst();
    virtual bool IsAfterLast();
    virtual bool FindByIndex(const Text& text);
    virtual Text ReadField(int field);
    virtual bool WriteField(int field, const Text& value);
    virtual bool AppendRecord(const Text& extension, const Text& annotation);
    virtual bool MarkDeleted();
    virtual bool RemoveAll();
    // Recomputes the index unless it is known to be current with the records.
    virtual bool RebuildIndex();

    // Why the last Open, Create or CreateIndex failed.
    virtual StoreProblem LastProblem() const;

    // Catches up with other copies' commits. Record numbers need nothing
    // read ahead: with a current index a number costs a few pages whatever
    // the size of the table.
    void PrepareRecordNumbers();

    // Whether any record is delete-marked: what a purge would remove. One
    // look through a small index, whatever the size of the table.
    virtual bool HasMarkedRecords();

    // Reads records `first` to `last` in number order in one pass, without
    // moving the cursor; for walks over the whole table.
    using RecordVisitor =
        std::function<void(long long number, const Text& extension, const Text& annotation)>;
    virtual bool ReadRecords(long long first, long long last, const RecordVisitor& visit);

    // Every record's number, id, extension, annotation length and mark, in
    // number order and from one snapshot, without reading the annotations.
    // `stamp`, when given, gets the change stamp of that snapshot.
    using SummaryVisitor = std::function<void(const RecordSummary&)>;
    virtual bool ReadSummaries(const SummaryVisitor& visit, long long* stamp = nullptr);
    // The change stamp as this connection sees it now: it advances with every
    // committed change of the records (an add, a write, a mark, a purge), by
    // any copy of the program, and jumps when another file was put at the
    // path and opened in place of the old one. Inside a batch it cannot move under the caller,
    // so a decision taken on records read at one stamp is still sound when the
    // stamp read inside the batch is the same. Nothing when it cannot be read.
    virtual std::optional<long long> ChangeStamp();
    // Both texts of the record with this id in one read, so both are of the
    // same commit; nothing when it is gone or cannot be read.
    std::optional<RecordTexts> ReadTextsOf(RecordId id);

    // Every record with its id, in number order, from one snapshot.
    using IdentifiedVisitor =
        std::function<void(RecordId id, std::string_view extension, std::string_view annotation)>;
    virtual bool ReadIdentifiedRecords(const IdentifiedVisitor& visit);

    // The records this connection added, changed or removed since the last
    // call (a change rolled back may be named too): their ids, or `all` when
    // too many changed to name them one by one.
    struct RecordChanges {
        bool all = false;
        std::vector<RecordId> ids;
    };
    RecordChanges TakeRecordChanges();
    // Moves whenever another connection committed a change to the records'
    // file, or another file was opened at the path; -1 when it cannot be read.
    long long OtherConnectionsVersion();

    // Both fields of the current record in one transaction: both or neither.
    virtual bool WriteBothFields(const Text& extension, const Text& annotation);

    // The number of the first record, not delete-marked, whose extension has
    // the key of `extension` (case and blanks folded as the lookup folds
    // them), passing over the current record when `exceptCurrent`; 0 when
    // there is none. Inside a batch, the answer holds until the batch ends.
    virtual long long NumberOfKey(const Text& extension, bool exceptCurrent);

    // In one transaction, all or nothing: removes the records with these ids
    // and every record already delete-marked (a purge), then appends the new
    // records in their order. The cursor is 1 afterwards. Ids of records that
    // are already gone are passed over.
    virtual bool ApplyMerge(std::span<const RecordId> removals,
                            std::span<const NewRecord> additions);
    // Makes the next ApplyMerge write only when the change stamp, read
    // holding its write lock, is still `stamp`: a merge decided on records
    // that another copy has changed since is not written. It then fails and
    // MergeFoundChanges tells why.
    void ExpectStampAtNextMerge(long long stamp);
    // Whether the last ApplyMerge wrote nothing because the records changed.
    bool MergeFoundChanges() const;

    // Groups the following changes into one transaction, so a batch of many
    // appends costs one commit. EndBatch commits (true) or rolls back (false).
    virtual bool BeginBatch();
    virtual bool EndBatch(bool commit);

    bool IsOpen() const;
    // The index file that CreateIndex names from an index name.
    std::filesystem::path IndexPath(const Text& indexName) const;

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// Moves a database file aside under a new name together with its journal
// files (which may hold committed records), so that the kept copy opens with
// everything that was in the file. False when something could not be moved.
bool KeepDatabaseFileAside(const std::filesystem::path& file, const std::filesystem::path& kept);

}  // namespace kavrun
