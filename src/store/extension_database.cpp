#include "store/extension_database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/gbk.h"
#include "store/database_file.h"
#include "store/index_file.h"
#include "store/number_blocks.h"
#include "store/record_numbers.h"
#include "store/schema.h"
#include "store/sqlite_statement.h"
#include "store/transaction.h"
#include "store/watched_file.h"

namespace kavrun {

using store::Statement;
using store::Transaction;

std::size_t StoredLength(std::string_view value, int width) {
    const std::size_t end = std::min(value.find('\0'), value.size());
    const std::size_t limit = std::min(static_cast<std::size_t>(std::max(width, 0)), end);
    // Whole characters only: one that the cut would split, or a lead byte
    // without its trail byte, is left out, so that no stored text ends in a
    // dangling lead byte (which would take the next separator of an export
    // for its trail byte). A last byte below 0x80 always ends a character,
    // so most values need no walk.
    if (limit == 0 || !text::isLeadByte(value[limit - 1])) {
        return limit;
    }
    std::size_t whole = 0;
    while (whole < limit) {
        const std::size_t size = text::isLeadByte(value[whole]) ? 2 : 1;
        if (whole + size > limit) {
            break;
        }
        whole += size;
    }
    return whole;
}

Text StoredValue(std::string_view value, int width) {
    return Text(value.substr(0, StoredLength(value, width)));
}

Text NormaliseKey(std::string_view value, int flags, int width) {
    const std::string_view stored = value.substr(0, StoredLength(value, width));
    Text key;
    key.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size();) {
        const std::size_t size = text::characterSize(stored, i);
        const bool halfWidthBlank = stored[i] == ' ';
        const bool fullWidthBlank = size == 2 && stored[i] == '\xA1' && stored[i + 1] == '\xA1';
        if ((flags & IgnoreSpaces) && (halfWidthBlank || fullWidthBlank)) {
            i += size;
            continue;
        }
        if (size == 2) {
            key.append(stored, i, 2);
        } else if ((flags & IgnoreCase) && stored[i] >= 'a' && stored[i] <= 'z') {
            key.push_back(static_cast<char>(stored[i] - 'a' + 'A'));
        } else {
            key.push_back(stored[i]);
        }
        i += size;
    }
    return key;
}

namespace {

StoreProblem ProblemOf(int sqliteResult) {
    switch (sqliteResult & 0xFF) {
        case SQLITE_OK:
            return StoreProblem::None;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StoreProblem::Busy;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return StoreProblem::Damaged;
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return StoreProblem::NotWritable;
        default:
            return StoreProblem::Failed;
    }
}

bool IsDamage(int sqliteResult) {
    return ProblemOf(sqliteResult) == StoreProblem::Damaged;
}

}  // namespace

class ExtensionDatabase::Impl {
  public:
    explicit Impl(StoreOptions options)
        : options_(options), lookInterval_(options.fileCheckInterval) {}
    ~Impl() { close(); }

    bool open(const std::filesystem::path& path) {
        if (db_ != nullptr) {
            return fail(StoreProblem::Failed);
        }
        const store::FileCheck check = store::CheckDatabaseFile(path);
        if (check != store::FileCheck::Usable) {
            return fail(check == store::FileCheck::Missing ? StoreProblem::Missing
                                                           : StoreProblem::NotWritable);
        }
        const std::optional<store::FileIdentity> before = store::IdentityOf(path);
        int result = sqlite3_open_v2(path.c_str(), &db_,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (result == SQLITE_OK) {
            // Until the file is known to be ours, closing must not fold or
            // delete its log: a file kept aside keeps its log beside it.
            setLogKeptOnClose(true);
            // Before anything is read: a copy that is busy with the file is
            // waited for, not mistaken for damage.
            sqlite3_busy_timeout(db_, options_.busyTimeoutMs);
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
        setLogKeptOnClose(false);
        databaseFile_ = store::WatchedFile(path, before);
        path_ = path;
        cursor_ = 1;
        seenMain_ = readMainVersion();
        problem_ = StoreProblem::None;
        return true;
    }

    bool create(const std::filesystem::path& path, const std::vector<FieldDescriptor>& fields,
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

    void close() {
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
        if (db_ != nullptr) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }

    bool isOpen() const { return db_ != nullptr; }
    StoreProblem lastProblem() const { return problem_; }

    std::filesystem::path indexPath(const Text& indexName) const {
        const QString name = gbk::toUnicode(indexName) + QStringLiteral(".ENX");
        const QByteArray fileName = QFile::encodeName(name);
        return path_.parent_path() / std::string(fileName.constData(), fileName.size());
    }

    bool createIndex(const Text& indexName, int flags, const Text& fieldName) {
        if (db_ == nullptr || indexName.empty() || indexName.find('/') != Text::npos ||
            indexName.find('\0') != Text::npos || sqlite3_get_autocommit(db_) == 0) {
            return fail(StoreProblem::Failed);
        }
        int field = 0;
        for (int i = 0; i < 2; ++i) {
            if (fieldNames_[i] == fieldName) {
                field = i + 1;
                break;
            }
        }
        if (field == 0) {
            return fail(StoreProblem::Failed);
        }
        found_.reset();
        return attachIndex(indexPath(indexName), {flags, field, width(field)});
    }

    long long recordCount() {
        if (db_ == nullptr || !sync()) {
            return 0;
        }
        return countRecords().value_or(0);
    }

    long long recordNumber() {
        if (db_ == nullptr) {
            return 0;
        }
        if (cursor_.number()) {
            return *cursor_.number();
        }
        if (!sync()) {
            return 1;
        }
        // The record the cursor holds: its number now.
        const std::optional<long long> id = currentId();
        if (!id) {
            return cursor_.number().value_or(1);
        }
        if (!cursor_.number()) {
            const std::optional<long long> number = numberAt(*id);
            if (!number) {
                return 1;
            }
            cursor_.setBoth(*number, *id);
            numbered_ = Numbered{*number, *id, seenMain_, sqlite3_total_changes64(db_)};
        }
        return *cursor_.number();
    }

    bool goTo(long long number) {
        if (db_ == nullptr) {
            return false;
        }
        found_.reset();
        if (number <= 1) {
            cursor_ = 1;  // whatever the count: the clamp gives 1
            return true;
        }
        // Back to the number this cursor last had: the record is known.
        const long long count = recordCount();
        cursor_ = std::clamp<long long>(number, 1, std::max<long long>(count, 1));
        // The record is taken now, so that the cursor stays on it whatever
        // another copy removes before it.
        const long long at = *cursor_.number();
        if (numbered_ && numbered_->number == at && numberedStillHolds()) {
            cursor_.setBoth(at, numbered_->id);
        } else if (const std::optional<long long> id = idAt(at)) {
            cursor_.setBoth(at, *id);
        }
        return true;
    }

    bool isBeforeFirst() { return db_ != nullptr && (!sync() || !currentId()); }

    bool isAfterLast() {
        if (db_ == nullptr) {
            return false;
        }
        // The cursor never rests past the last record but when another copy
        // removed records under it.
        return !sync() || !currentId();
    }

    bool hasMarked() { return db_ != nullptr && hasMarkedRecords().value_or(false); }

    void prepareRecordNumbers() {
        if (db_ != nullptr) {
            sync();
        }
    }

    bool findByIndex(const Text& value) {
        found_.reset();
        if (db_ == nullptr || !index_) {
            return false;
        }
        const Text key = index_->keyOf(value);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::optional<long long> fromId = firstIdFromCursor();
            if (!fromId) {
                return false;
            }
            std::optional<long long> foundId;
            int result = SQLITE_ROW;
            {
                auto use = index_->find().use();
                use.bindBytesInPlace(1, key).bind(2, *fromId);
                result = use.step();
                if (result == SQLITE_ROW) {
                    foundId = use.integer(0);
                    // Into the buffers of the last find: no allocation.
                    foundFields_[0].assign(use.view(1));
                    foundFields_[1].assign(use.view(2));
                } else if (result == SQLITE_DONE) {
                    result = SQLITE_ROW;
                }
            }
            if (result != SQLITE_ROW) {
                // The index file went bad under this copy: attach it again.
                if (attempt == 0 && recoverIndex()) {
                    continue;
                }
                return findWithoutIndex(key);
            }
            // The read above noticed any commit since the last one; only
            // then is it worth asking whether another copy made it.
            if (filesChangedSinceLastLook() && attempt == 0) {
                bool anotherCopyChanged = false;
                if (!follow(&anotherCopyChanged)) {
                    return false;
                }
                if (anotherCopyChanged) {
                    continue;  // again, with the map and the index as they are now
                }
            }
            if (indexStale_) {
                return findWithoutIndex(key);
            }
            if (!foundId) {
                return false;
            }
            // Its number is worked out only when someone asks for it.
            cursor_.setRecord(*foundId);
            found_.set = true;
            return true;
        }
        return findWithoutIndex(key);
    }

    Text readField(int field) {
        if (db_ == nullptr || (field != kExtensionField && field != kAnnotationField)) {
            return {};
        }
        // The fields of a record just found were read with it.
        if (found_) {
            return foundFields_[static_cast<std::size_t>(field - 1)];
        }
        if (!sync()) {
            return {};
        }
        const std::optional<long long> id = currentId();
        if (!id) {
            return {};
        }
        return readFieldOf(*id, field).value_or(Text());
    }

    std::optional<Text> readFieldOf(RecordId id, int field) {
        if (db_ == nullptr || (field != kExtensionField && field != kAnnotationField)) {
            return std::nullopt;
        }
        auto use = statements_.read[static_cast<std::size_t>(field - 1)].use();
        use.bind(1, id);
        if (use.step() != SQLITE_ROW) {
            return std::nullopt;
        }
        return use.bytes(0);
    }

    bool writeField(int field, const Text& value) {
        std::optional<Transaction> transaction;
        return beginChange(transaction) && writeFieldInTransaction(field, value) &&
               transaction->commit();
    }

    bool writeBothFields(const Text& extension, const Text& annotation) {
        std::optional<Transaction> transaction;
        return beginChange(transaction) && writeFieldInTransaction(kExtensionField, extension) &&
               writeFieldInTransaction(kAnnotationField, annotation) && transaction->commit();
    }

    bool appendRecord(const Text& extension, const Text& annotation) {
        std::optional<Transaction> transaction;
        if (!beginChange(transaction)) {
            return false;
        }
        const std::optional<long long> id = insertRecord(extension, annotation);
        if (!id || !advanceStamp() || !transaction->commit()) {
            return false;
        }
        numbers_.appended(*id);
        cursor_.setRecord(*id);
        return true;
    }

    bool markDeleted() {
        // A mark advances the stamp: whether a record is marked decides
        // whether an import that read it may count it as a duplicate.
        std::optional<Transaction> transaction;
        if (!beginChange(transaction)) {
            return false;
        }
        const std::optional<long long> id = currentId();
        return id && statements_.mark.use().bind(1, *id).run() && sqlite3_changes(db_) == 1 &&
               advanceStamp() && transaction->commit();
    }

    bool purgeDeleted() {
        found_.reset();
        if (!followPath(true) || db_ == nullptr) {
            return false;
        }
        // Most purges find nothing marked: one look through the partial index,
        // without taking the write lock.
        std::optional<bool> anyMarked = hasMarkedRecords();
        if (!anyMarked) {
            return false;
        }
        if (*anyMarked) {
            std::optional<Transaction> transaction;
            std::vector<long long> purged;
            if (!beginChange(transaction) || !purgeInTransaction(purged) ||
                !transaction->commit()) {
                return false;
            }
            numbers_.removed(purged);
        }
        cursor_ = 1;
        return true;
    }

    bool removeAll() {
        found_.reset();
        if (!followPath(true) || db_ == nullptr) {
            return false;
        }
        Transaction transaction(db_);
        if (!transaction.begun() || !store::execute(db_, "DELETE FROM records") ||
            (index_ && !index_->removeAllKeys()) || !advanceStamp() || !transaction.commit()) {
            return false;
        }
        // Emptied at once, without a row-by-row delete the hook would see.
        changes_ = {true, {}};
        numbers_.cleared();
        cursor_ = 1;
        return true;
    }

    bool rebuildIndex() {
        found_.reset();
        if (!followPath(true) || db_ == nullptr || !index_) {
            return false;
        }
        if (sqlite3_get_autocommit(db_) != 0 && index_->isCurrent()) {
            indexStale_ = false;
            return true;
        }
        Transaction transaction(db_);
        if (!transaction.begun() || !index_->rebuild() || !transaction.commit()) {
            return false;
        }
        indexStale_ = false;
        return true;
    }

    bool readRecords(long long first, long long last, const RecordVisitor& visit) {
        if (db_ == nullptr || !sync()) {
            return false;
        }
        first = std::max<long long>(first, 1);
        if (first > last) {
            return true;
        }
        // Past the last record there is no id, and nothing to read.
        const std::optional<long long> firstId = idAt(first);
        if (!firstId) {
            return countRecords().has_value();
        }
        auto use = statements_.readRange.use();
        use.bind(1, *firstId).bind(2, last - first + 1);
        long long number = first;
        int result = SQLITE_ROW;
        while ((result = use.step()) == SQLITE_ROW) {
            visit(number++, use.bytes(0), use.bytes(1));
        }
        return result == SQLITE_DONE;
    }

    bool readSummaries(const SummaryVisitor& visit, long long* stamp) {
        if (db_ == nullptr) {
            return false;
        }
        if (!follow()) {
            return false;
        }
        // The stamp and the rows from one snapshot: a read transaction of its
        // own unless a batch already holds one.
        const bool ownSnapshot = sqlite3_get_autocommit(db_) != 0;
        if (ownSnapshot && !store::execute(db_, "BEGIN")) {
            return false;
        }
        const bool read = readSummariesInSnapshot(visit, stamp);
        if (ownSnapshot) {
            store::execute(db_, read ? "COMMIT" : "ROLLBACK");
        }
        return read;
    }

    std::optional<long long> changeStamp() {
        if (db_ == nullptr) {
            return std::nullopt;
        }
        if (!statements_.readStamp.valid()) {
            statements_.readStamp = Statement(db_, "SELECT stamp FROM main.kavrun_stamp");
        }
        auto use = statements_.readStamp.use();
        if (use.step() != SQLITE_ROW) {
            return std::nullopt;
        }
        // A stamp read from another file never matches one read here.
        return use.integer(0) + versionBase_;
    }

    bool readSummariesInSnapshot(const SummaryVisitor& visit, long long* stamp) {
        if (stamp != nullptr) {
            const std::optional<long long> current = changeStamp();
            if (!current) {
                return false;
            }
            *stamp = *current;
        }
        // The walk passes every id in order: the record-number map, when it
        // is not loaded yet, is taken from it rather than read once more. A
        // commit by another copy after the look above is seen at the next
        // one, which forgets the map again.
        std::optional<std::vector<long long>> ids;
        if (!numbers_.loaded() && !blocksUsable()) {
            ids.emplace();
        }
        auto use = statements_.readSummaries.use();
        RecordSummary summary;
        int result = SQLITE_ROW;
        while ((result = use.step()) == SQLITE_ROW) {
            summary.number += 1;
            summary.id = use.integer(0);
            summary.extension = use.view(1);
            summary.annotationLength = use.integer(2);
            summary.marked = use.integer(3) != 0;
            if (ids) {
                ids->push_back(summary.id);
            }
            visit(summary);
        }
        if (result != SQLITE_DONE) {
            return false;
        }
        if (ids) {
            numbers_.adopt(std::move(*ids));
        }
        return true;
    }

    long long numberOfKey(const Text& extension, bool exceptCurrent) {
        found_.reset();
        if (db_ == nullptr || !sync()) {
            return 0;
        }
        const long long except = exceptCurrent ? currentId().value_or(0) : 0;
        const bool indexed = index_ && index_->settings().field == kExtensionField;
        const int flags = indexed ? index_->settings().flags : (IgnoreCase | IgnoreSpaces);
        const int keyWidth = indexed ? index_->settings().width : width(kExtensionField);
        const Text key = NormaliseKey(extension, flags, keyWidth);
        // Prepared for the call: the index's tables may have been made anew.
        const bool throughIndex = indexed && !indexStale_ && index_->isCurrent();
        Statement find(db_, throughIndex
                                ? "SELECT k.id FROM enx.keys AS k JOIN main.records AS r "
                                  "ON r.id = k.id WHERE k.key = ?1 AND r.marked = 0 "
                                  "AND k.id <> ?2 ORDER BY k.id LIMIT 1"
                                : "SELECT id FROM records WHERE kavrun_key(extension, ?3, ?4) = ?1 "
                                  "AND marked = 0 AND id <> ?2 ORDER BY id LIMIT 1");
        if (!find.valid()) {
            return 0;
        }
        auto use = find.use();
        use.bindBytes(1, key).bind(2, except);
        if (!throughIndex) {
            use.bind(3, flags).bind(4, keyWidth);
        }
        if (use.step() != SQLITE_ROW) {
            return 0;
        }
        return numberAt(use.integer(0)).value_or(0);
    }

    bool applyMerge(std::span<const RecordId> removals, std::span<const NewRecord> additions) {
        const std::optional<long long> expected = std::exchange(expectedStamp_, std::nullopt);
        mergeFoundChanges_ = false;
        std::optional<Transaction> transaction;
        if (!beginChange(transaction)) {
            return false;
        }
        if (expected) {
            const std::optional<long long> stamp = changeStamp();
            if (!stamp) {
                return false;
            }
            if (*stamp != *expected) {
                mergeFoundChanges_ = true;
                return false;
            }
        }
        // The removals go at once rather than marked and purged: nobody sees
        // the marks of a merge, which is written whole or not at all.
        std::vector<RecordId> gone(removals.begin(), removals.end());
        std::sort(gone.begin(), gone.end());
        gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
        std::vector<long long> purged;
        if (!removeRecords(gone, purged)) {
            return false;
        }
        // And whatever was marked before.
        if (!purgeInTransaction(purged)) {
            return false;
        }
        std::sort(purged.begin(), purged.end());
        std::vector<long long> appended;
        appended.reserve(additions.size());
        for (const NewRecord& record : additions) {
            const std::optional<long long> id =
                insertRecord(record.extension, record.annotation, /*withKey=*/false);
            if (!id) {
                return false;
            }
            appended.push_back(*id);
        }
        // The new keys in one sorted pass rather than one by one.
        if (index_ && !appended.empty() && !index_->insertKeysFrom(appended.front())) {
            return false;
        }
        if (!advanceStamp() || !transaction->commit()) {
            return false;
        }
        numbers_.removed(purged);
        for (const long long id : appended) {
            numbers_.appended(id);
        }
        cursor_ = 1;
        return true;
    }

    // Whether the path still names the open files, re-opening the database
    // now there when it was replaced. A change always looks, and false means
    // it must not go on: the path names no file (the records would go to one
    // that is gone), or a file that could not be opened. A read looks at most
    // once per interval and, while the path names nothing, goes on with the
    // file it has.
    bool followPath(bool beforeChange) {
        if (beforeChange) {
            lookInterval_.looked();
        } else if (!lookInterval_.due()) {
            return true;
        }
        switch (lookAtFiles()) {
            case store::PathFinding::Same:
                return true;
            case store::PathFinding::Missing:
                return !beforeChange;
            case store::PathFinding::Replaced:
                return reopenAtPath() || !beforeChange;
        }
        return false;
    }

    // An Open or Close by the caller ends any waiting for a file at the old path.
    bool openByCaller(const std::filesystem::path& path) {
        if (db_ == nullptr) {
            reopenPending_ = false;
            reopenIndex_.reset();
        }
        return open(path);
    }

    void closeByCaller() {
        close();
        reopenPending_ = false;
        reopenIndex_.reset();
    }

    void expectStampAtNextMerge(long long stamp) { expectedStamp_ = stamp; }
    bool mergeFoundChanges() const { return mergeFoundChanges_; }

    bool beginBatch() {
        found_.reset();
        return followPath(true) && db_ != nullptr && sqlite3_get_autocommit(db_) != 0 &&
               store::execute(db_, "BEGIN IMMEDIATE");
    }

    bool endBatch(bool commit) {
        found_.reset();
        if (db_ == nullptr || sqlite3_get_autocommit(db_) != 0) {
            return false;
        }
        // A batch is committed only to the file still at the path: one put
        // there meanwhile would leave its records in a file that is gone.
        bool done = commit && databaseFile_.look() == store::PathFinding::Same &&
                    store::execute(db_, "COMMIT");
        if (!done) {
            if (sqlite3_get_autocommit(db_) == 0) {
                store::execute(db_, "ROLLBACK");
            }
            done = !commit;
            // What the batch did to the map is undone with it.
            numbers_.forget();
            indexStale_ = index_ && !index_->isCurrent();
        }
        goTo(cursor_.number() ? *cursor_.number() : recordNumber());
        return done;
    }

  private:
    // The opening of every change: the found record dropped, the file now at
    // the path followed, the write lock taken and other copies' commits
    // followed. False when the change must not be made.
    bool beginChange(std::optional<Transaction>& transaction) {
        found_.reset();
        if (!followPath(true) || db_ == nullptr) {
            return false;
        }
        transaction.emplace(db_);
        return transaction->begun() && sync();
    }

    store::PathFinding lookAtFiles() {
        if (db_ == nullptr) {
            if (!reopenPending_) {
                return store::PathFinding::Same;  // nothing open: the operation fails
            }
            return store::IdentityOf(path_) ? store::PathFinding::Replaced
                                            : store::PathFinding::Missing;
        }
        const store::PathFinding database = databaseFile_.look();
        if (database != store::PathFinding::Same) {
            if (sqlite3_get_autocommit(db_) != 0) {
                foldLogIntoMovedFile(nullptr);
            }
            return database;
        }
        // The index holds nothing that the records do not: one removed or
        // replaced is attached anew, checked or rebuilt as at a start.
        if (index_ && sqlite3_get_autocommit(db_) != 0 &&
            indexFile_.look() != store::PathFinding::Same) {
            found_.reset();
            foldLogIntoMovedFile("enx");
            recoverIndex();
        }
        return store::PathFinding::Same;
    }

    // A file gone from its path leaves its log under the path's name, where
    // SQLite keeps it when the connection closes: a file put at the path
    // would read the old file's pages from it. The log is folded into the
    // old file and emptied before anything else opens the path (`schema`
    // nothing: every attached file).
    void foldLogIntoMovedFile(const char* schema) {
        sqlite3_wal_checkpoint_v2(db_, schema, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }

    // Opens the file now at the path in place of the open one, with the index
    // attached as before. Listeners see it as another copy's change: the
    // versions and stamps read from the new file are set apart from the old
    // file's, so none of them can match.
    bool reopenAtPath() {
        if (db_ != nullptr) {
            if (sqlite3_get_autocommit(db_) == 0) {
                return false;  // a batch stays with its file and fails at its end
            }
            if (index_) {
                reopenIndex_ = IndexAttachment{index_->file(), index_->settings()};
            }
            // The old connection goes first: closing it folds its log into
            // the old file and removes the log files named after the path,
            // which the file now there must not take for its own.
            close();
            reopenPending_ = true;
        }
        if (!open(path_)) {
            return false;
        }
        if (reopenIndex_ && !attachIndex(reopenIndex_->file, reopenIndex_->settings)) {
            close();
            return false;
        }
        reopenPending_ = false;
        reopenIndex_.reset();
        versionBase_ += kReopenedVersionStep;
        return true;
    }

    struct Statements {
        Statement mainVersion;
        Statement indexVersion;
        std::array<Statement, 2> read;
        std::array<Statement, 2> write;
        Statement append;
        Statement mark;
        Statement anyMarked;
        Statement markedIds;
        Statement purgeMarked;
        Statement remove;
        Statement readRange;
        Statement readSummaries;
        Statement advanceStamp;
        Statement findWithoutIndex;
        Statement readStamp;
        Statement firstId;
        Statement exists;
        Statement nextId;
        Statement readIdentified;
    };

    void setLogKeptOnClose(bool kept) {
        int flag = kept ? 1 : 0;
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &flag);
    }

    bool fail(StoreProblem problem) {
        problem_ = problem;
        return false;
    }

    int width(int field) const { return fieldWidths_[static_cast<std::size_t>(field - 1)]; }

    // Follows what other connections committed, then makes sure the map is
    // there. False when the file could not be read.
    // Every change and every walk starts here. A change that succeeded
    // added its notes to the block counts before it committed, so notes
    // still held were left by one that failed and was rolled back.
    bool sync() {
        blocks_.forgetNotes();
        return follow();
    }

    // Where numbers come from: the index's block counts while the index is
    // current, else the map of all ids.
    bool blocksUsable() const { return index_ && !indexStale_; }

    bool mapReady() { return numbers_.loaded() || numbers_.load(); }

    std::optional<long long> countRecords() {
        if (blocksUsable()) {
            return blocks_.count();
        }
        if (!mapReady()) {
            return std::nullopt;
        }
        return numbers_.count();
    }

    // The id of record `number`; nothing past the last record.
    std::optional<long long> idAt(long long number) {
        if (number < 1) {
            return std::nullopt;
        }
        if (number == 1) {
            auto use = statements_.firstId.use();
            if (use.step() != SQLITE_ROW) {
                return std::nullopt;
            }
            return use.integer(0);
        }
        if (blocksUsable()) {
            return blocks_.idOf(number);
        }
        if (!mapReady() || number > numbers_.count()) {
            return std::nullopt;
        }
        return numbers_.idOf(number);
    }

    // The number of the record with this id; nothing when it is gone.
    std::optional<long long> numberAt(long long id) {
        if (blocksUsable()) {
            return blocks_.numberOf(id);
        }
        if (!mapReady()) {
            return std::nullopt;
        }
        const long long number = numbers_.numberOf(id);
        return number == 0 ? std::nullopt : std::optional<long long>(number);
    }

    bool recordExists(long long id) {
        auto use = statements_.exists.use();
        use.bind(1, id);
        return use.step() == SQLITE_ROW;
    }

    // The id of the current record; nothing when the table is empty (or the
    // cursor lies past the last record after another copy removed some).
    std::optional<long long> currentId() {
        if (cursor_.id()) {
            if (recordExists(*cursor_.id())) {
                return cursor_.id();
            }
            // Removed by another copy: the record that moved into its place,
            // or the last one when it was the last.
            const long long gone = *cursor_.id();
            auto use = statements_.nextId.use();
            use.bind(1, gone);
            if (use.step() == SQLITE_ROW) {
                cursor_.setRecord(use.integer(0));
                return cursor_.id();
            }
            cursor_ = std::max<long long>(countRecords().value_or(1), 1);
        }
        const long long number = cursor_.number().value_or(1);
        const std::optional<long long> id = idAt(number);
        if (id) {
            cursor_.setBoth(number, *id);
        }
        return id;
    }

    // Whether the number last worked out for a record still belongs to it:
    // nothing changed since, here or in another copy.
    bool numberedStillHolds() const {
        return numbered_ && numbered_->mainVersion == seenMain_ &&
               numbered_->changes == sqlite3_total_changes64(db_);
    }

    // Rows of the records added or removed by this connection: their blocks
    // are counted again before the change commits.
    static void rowChanged(void* self, int operation, const char* database, const char* table,
                           sqlite3_int64 id) {
        if (std::strcmp(database, "main") != 0 || std::strcmp(table, "records") != 0) {
            return;
        }
        Impl& impl = *static_cast<Impl*>(self);
        if (operation == SQLITE_INSERT) {
            impl.blocks_.noted(id, +1);
        } else if (operation == SQLITE_DELETE) {
            impl.blocks_.noted(id, -1);
        }
        impl.noteChanged(id);
    }

    static void rolledBack(void* self) { static_cast<Impl*>(self)->blocks_.forgetNotes(); }

    // Past this many the listeners are told that everything changed.
    static constexpr std::size_t kNamedChanges = 4096;

    void noteChanged(long long id) {
        if (changes_.all) {
            return;
        }
        if (!changes_.ids.empty() && changes_.ids.back() == id) {
            return;
        }
        if (changes_.ids.size() >= kNamedChanges) {
            changes_.all = true;
            changes_.ids = {};
            return;
        }
        changes_.ids.push_back(id);
    }

  public:
    RecordChanges takeRecordChanges() {
        RecordChanges taken = std::move(changes_);
        changes_ = {};
        std::sort(taken.ids.begin(), taken.ids.end());
        taken.ids.erase(std::unique(taken.ids.begin(), taken.ids.end()), taken.ids.end());
        return taken;
    }

    long long otherConnectionsVersion() {
        if (db_ == nullptr) {
            return -1;
        }
        const long long version = readVersion(statements_.mainVersion);
        return version < 0 ? version : version + versionBase_;
    }

    bool readIdentifiedRecords(const IdentifiedVisitor& visit) {
        if (db_ == nullptr || !sync()) {
            return false;
        }
        auto use = statements_.readIdentified.use();
        int result = SQLITE_ROW;
        while ((result = use.step()) == SQLITE_ROW) {
            visit(use.integer(0), use.view(1), use.view(2));
        }
        return result == SQLITE_DONE;
    }

  private:
    // `changed` tells whether another connection had committed.
    bool follow(bool* changed = nullptr) {
        const long long main = readVersion(statements_.mainVersion);
        const long long index = index_ ? readVersion(statements_.indexVersion) : seenIndex_;
        if (main < 0 || (index_ && index < 0)) {
            return false;
        }
        const bool observed = observe(main, index);
        if (changed != nullptr) {
            *changed = observed;
        }
        return true;
    }

    static long long readVersion(Statement& statement) {
        auto use = statement.use();
        return use.step() == SQLITE_ROW ? use.integer(0) : -1;
    }

    long long readMainVersion() { return readVersion(statements_.mainVersion); }

    // Whether either file changed, by this connection or another, since the
    // last look: the pagers count it without a statement.
    bool filesChangedSinceLastLook() {
        unsigned int main = 0;
        unsigned int index = 0;
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &main);
        if (index_) {
            sqlite3_file_control(db_, "enx", SQLITE_FCNTL_DATA_VERSION, &index);
        }
        const bool changed = main != pagerMain_ || index != pagerIndex_;
        pagerMain_ = main;
        pagerIndex_ = index;
        return changed;
    }

    // Versions seen in a read: a change by another connection makes the map
    // be read again and the index be checked against the records.
    bool observe(long long mainVersion, long long indexVersion) {
        const bool mainChanged = mainVersion != seenMain_;
        const bool indexChanged = index_ && indexVersion != seenIndex_;
        seenMain_ = mainVersion;
        seenIndex_ = indexVersion;
        if (mainChanged) {
            numbers_.forget();
            found_.reset();
            // The cursor stays on its record; the number is worked out anew.
            if (cursor_.id()) {
                cursor_.setRecord(*cursor_.id());
            }
        }
        if (index_ && (mainChanged || indexChanged)) {
            refreshIndex();
        }
        return mainChanged || indexChanged;
    }

    // Another copy's change may have left the index behind (it ran without
    // it, or it was a copy of another database sharing the folder).
    void refreshIndex() {
        if (index_->isCurrent()) {
            indexStale_ = false;
            return;
        }
        Transaction transaction(db_);
        indexStale_ = !(transaction.begun() && (index_->isCurrent() || index_->rebuild()) &&
                        transaction.commit());
    }

    bool attachIndex(const std::filesystem::path& file, const store::IndexSettings& settings) {
        blocks_.reset();  // its statements read the index file
        index_.reset();
        statements_.indexVersion = {};
        int result = SQLITE_OK;
        std::optional<store::FileIdentity> before = store::IdentityOf(file);
        index_ = store::IndexFile::Attach(db_, file, settings, result);
        if (!index_ && IsDamage(result)) {
            // Only a file SQLite cannot read is replaced, and only while this
            // copy holds the database's write lock.
            Transaction lock(db_);
            if (!lock.begun()) {
                return fail(ProblemOf(lock.beginResult()));
            }
            store::RemoveIndexFile(file);
            lock.commit();
            before.reset();
            index_ = store::IndexFile::Attach(db_, file, settings, result);
        }
        if (!index_) {
            return fail(ProblemOf(result == SQLITE_OK ? SQLITE_ERROR : result));
        }
        // A file the attach created was not there before it.
        indexFile_ = store::WatchedFile(file, before ? before : store::IdentityOf(file));
        statements_.indexVersion = Statement(db_, "PRAGMA enx.data_version");
        seenIndex_ = readVersion(statements_.indexVersion);
        indexStale_ = false;
        problem_ = StoreProblem::None;
        return statements_.indexVersion.valid();
    }

    bool recoverIndex() {
        if (sqlite3_get_autocommit(db_) == 0) {
            return false;  // not inside a transaction: detaching would end it
        }
        const store::IndexSettings settings = index_->settings();
        const std::filesystem::path file = index_->file();
        return attachIndex(file, settings);
    }

    // A search of the records themselves, for when the index cannot be trusted.
    bool findWithoutIndex(const Text& key) {
        if (!statements_.findWithoutIndex.valid()) {
            const char* column =
                index_->settings().field == kExtensionField ? "extension" : "annotation";
            const std::string sql = std::string("SELECT id FROM records WHERE kavrun_key(") +
                                    column + ", ?3, ?4) = ?1 AND id >= ?2 ORDER BY id LIMIT 1";
            statements_.findWithoutIndex = Statement(db_, sql);
        }
        const std::optional<long long> fromId = firstIdFromCursor();
        if (!fromId) {
            return false;
        }
        auto use = statements_.findWithoutIndex.use();
        use.bindBytes(1, key)
            .bind(2, *fromId)
            .bind(3, index_->settings().flags)
            .bind(4, index_->settings().width);
        if (use.step() != SQLITE_ROW) {
            return false;
        }
        cursor_.setRecord(use.integer(0));
        return true;
    }

    // The lowest id a search from the cursor may find: every id from the
    // first record, the record's own when it is known; nothing when the
    // file could not be read.
    std::optional<long long> firstIdFromCursor() {
        if (cursor_.id()) {
            return cursor_.id();
        }
        const long long number = cursor_.number().value_or(1);
        if (number <= 1) {
            return std::numeric_limits<long long>::min();
        }
        const std::optional<long long> id = idAt(number);
        if (id) {
            return id;
        }
        // Past the last record: nothing is found.
        return countRecords() ? std::optional<long long>(std::numeric_limits<long long>::max())
                              : std::nullopt;
    }

    std::optional<bool> hasMarkedRecords() {
        auto use = statements_.anyMarked.use();
        const int result = use.step();
        if (result == SQLITE_ROW) {
            return true;
        }
        if (result == SQLITE_DONE) {
            return false;
        }
        return std::nullopt;
    }

    bool purgeInTransaction(std::vector<long long>& purged) {
        {
            auto use = statements_.markedIds.use();
            int result = SQLITE_ROW;
            while ((result = use.step()) == SQLITE_ROW) {
                purged.push_back(use.integer(0));
            }
            if (result != SQLITE_DONE) {
                return false;
            }
        }
        if (purged.empty()) {
            return true;
        }
        return (!index_ || index_->dropMarkedKeys()) && statements_.purgeMarked.use().run() &&
               advanceStamp();
    }

    std::optional<long long> insertRecord(std::string_view extension, std::string_view annotation,
                                          bool withKey = true) {
        const std::array<std::string_view, 2> values{
            extension.substr(0, StoredLength(extension, width(kExtensionField))),
            annotation.substr(0, StoredLength(annotation, width(kAnnotationField)))};
        if (!statements_.append.use()
                 .bindBytesInPlace(1, values[0])
                 .bindBytesInPlace(2, values[1])
                 .run()) {
            return std::nullopt;
        }
        const long long id = sqlite3_last_insert_rowid(db_);
        if (index_ && withKey) {
            const std::string_view indexed =
                values[static_cast<std::size_t>(index_->settings().field - 1)];
            if (!index_->insert(index_->keyOf(indexed), id)) {
                return std::nullopt;
            }
        }
        return id;
    }

    // Removes records and their keys; records already gone are passed over.
    // The keys go in key order, which visits the index's pages in turn.
    bool removeRecords(const std::vector<RecordId>& sortedIds, std::vector<long long>& removed) {
        std::vector<std::pair<Text, long long>> keys;
        const int field = index_ ? index_->settings().field : kExtensionField;
        for (const RecordId id : sortedIds) {
            if (index_) {
                const std::optional<Text> value = readFieldOf(id, field);
                if (!value) {
                    continue;
                }
                keys.emplace_back(index_->keyOf(*value), id);
            }
            if (!statements_.remove.use().bind(1, id).run()) {
                return false;
            }
            if (sqlite3_changes(db_) == 1) {
                removed.push_back(id);
            }
        }
        std::sort(keys.begin(), keys.end());
        for (const auto& [key, id] : keys) {
            if (!index_->remove(key, id)) {
                return false;
            }
        }
        return true;
    }

    bool advanceStamp() {
        if (!index_) {
            // The index, and its counts, are rebuilt when next attached.
            blocks_.forgetNotes();
            return statements_.advanceStamp.use().run();
        }
        return blocks_.apply() && index_->advanceStamp();
    }

    int readSchema() {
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

    int configureConnection() {
        int result = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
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
        if (sqlite3_create_function_v2(
                db_, "kavrun_key", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                nullptr, &keyFunction, nullptr, nullptr, nullptr) != SQLITE_OK) {
            return SQLITE_ERROR;
        }
        Statements& s = statements_;
        s.mainVersion = Statement(db_, "PRAGMA main.data_version");
        s.read[0] = Statement(db_, "SELECT extension FROM records WHERE id = ?1");
        s.read[1] = Statement(db_, "SELECT annotation FROM records WHERE id = ?1");
        s.write[0] = Statement(db_, "UPDATE records SET extension = ?2 WHERE id = ?1");
        s.write[1] = Statement(db_, "UPDATE records SET annotation = ?2 WHERE id = ?1");
        s.append =
            Statement(db_, "INSERT INTO records(extension, annotation, marked) VALUES(?1, ?2, 0)");
        s.mark = Statement(db_, "UPDATE records SET marked = 1 WHERE id = ?1");
        s.anyMarked = Statement(db_, "SELECT 1 FROM records WHERE marked <> 0 LIMIT 1");
        s.markedIds = Statement(db_, "SELECT id FROM records WHERE marked <> 0 ORDER BY id");
        s.purgeMarked = Statement(db_, "DELETE FROM records WHERE marked <> 0");
        s.remove = Statement(db_, "DELETE FROM records WHERE id = ?1");
        s.readRange = Statement(
            db_, "SELECT extension, annotation FROM records WHERE id >= ?1 ORDER BY id LIMIT ?2");
        s.readSummaries = Statement(
            db_, "SELECT id, extension, length(annotation), marked FROM records ORDER BY id");
        s.advanceStamp = Statement(db_, store::kAdvanceStampSql);
        s.firstId = Statement(db_, "SELECT id FROM records ORDER BY id LIMIT 1");
        s.readIdentified =
            Statement(db_, "SELECT id, extension, annotation FROM records ORDER BY id");
        s.exists = Statement(db_, "SELECT 1 FROM records WHERE id = ?1");
        s.nextId = Statement(db_, "SELECT id FROM records WHERE id > ?1 ORDER BY id LIMIT 1");
        numbers_ = store::RecordNumbers(db_);
        blocks_ = store::NumberBlocks(db_);
        sqlite3_update_hook(db_, &rowChanged, this);
        sqlite3_rollback_hook(db_, &rolledBack, this);
        const bool prepared = s.mainVersion.valid() && s.read[0].valid() && s.read[1].valid() &&
                              s.write[0].valid() && s.write[1].valid() && s.append.valid() &&
                              s.mark.valid() && s.anyMarked.valid() && s.markedIds.valid() &&
                              s.purgeMarked.valid() && s.remove.valid() && s.readRange.valid() &&
                              s.readSummaries.valid() && s.advanceStamp.valid() &&
                              s.firstId.valid() && s.exists.valid() && s.nextId.valid() &&
                              s.readIdentified.valid() && numbers_.valid();
        return prepared ? SQLITE_OK : sqlite3_extended_errcode(db_);
    }

    // A file of the first version gets its identity and stamp.
    int upgradeSchema() {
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

    static void keyFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(arguments[0]));
        const int size = sqlite3_value_bytes(arguments[0]);
        const Text key = NormaliseKey(
            std::string_view(bytes == nullptr ? "" : bytes, static_cast<std::size_t>(size)),
            sqlite3_value_int(arguments[1]), sqlite3_value_int(arguments[2]));
        sqlite3_result_blob64(context, key.empty() ? "" : key.data(), key.size(), SQLITE_TRANSIENT);
    }

    bool writeFieldInTransaction(int field, const Text& value) {
        if (field != kExtensionField && field != kAnnotationField) {
            return false;
        }
        const std::optional<long long> current = currentId();
        if (!current) {
            return false;
        }
        const long long id = *current;
        const Text stored = StoredValue(value, width(field));
        const std::optional<Text> old = readFieldOf(id, field);
        if (!old) {
            return false;
        }
        if (*old == stored) {
            return true;
        }
        if (!statements_.write[static_cast<std::size_t>(field - 1)]
                 .use()
                 .bind(1, id)
                 .bindBytes(2, stored)
                 .run() ||
            sqlite3_changes(db_) != 1) {
            return false;
        }
        if (index_ && index_->settings().field == field) {
            const Text oldKey = index_->keyOf(*old);
            const Text newKey = index_->keyOf(stored);
            if (oldKey != newKey && (!index_->remove(oldKey, id) || !index_->insert(newKey, id))) {
                return false;
            }
        }
        return advanceStamp();
    }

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
    Statements statements_;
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

ExtensionDatabase::ExtensionDatabase(StoreOptions options)
    : impl_(std::make_unique<Impl>(options)) {}
ExtensionDatabase::~ExtensionDatabase() = default;

bool ExtensionDatabase::Open(const std::filesystem::path& path) {
    return impl_->openByCaller(path);
}
bool ExtensionDatabase::Create(const std::filesystem::path& path,
                               const std::vector<FieldDescriptor>& fields) {
    return impl_->create(path, fields, store::ExistingFile::Replace);
}
bool ExtensionDatabase::CreateIfMissing(const std::filesystem::path& path,
                                        const std::vector<FieldDescriptor>& fields) {
    return impl_->create(path, fields, store::ExistingFile::Keep);
}
bool ExtensionDatabase::CreateIndex(const Text& indexName, int flags, const Text& fieldName) {
    return impl_->createIndex(indexName, flags, fieldName);
}
void ExtensionDatabase::Close() {
    impl_->closeByCaller();
}
bool ExtensionDatabase::PurgeDeleted() {
    return impl_->purgeDeleted();
}
long long ExtensionDatabase::RecordCount() {
    impl_->followPath(false);
    return impl_->recordCount();
}
long long ExtensionDatabase::RecordNumber() {
    return impl_->recordNumber();
}
bool ExtensionDatabase::GoTo(long long number) {
    // To the first record is where a lookup starts: the lookup looks.
    if (number > 1) {
        impl_->followPath(false);
    }
    return impl_->goTo(number);
}
bool ExtensionDatabase::IsBeforeFirst() {
    return impl_->isBeforeFirst();
}
bool ExtensionDatabase::IsAfterLast() {
    return impl_->isAfterLast();
}
bool ExtensionDatabase::FindByIndex(const Text& text) {
    impl_->followPath(false);
    return impl_->findByIndex(text);
}
Text ExtensionDatabase::ReadField(int field) {
    return impl_->readField(field);
}
bool ExtensionDatabase::WriteField(int field, const Text& value) {
    return impl_->writeField(field, value);
}
bool ExtensionDatabase::AppendRecord(const Text& extension, const Text& annotation) {
    return impl_->appendRecord(extension, annotation);
}
bool ExtensionDatabase::MarkDeleted() {
    return impl_->markDeleted();
}
bool ExtensionDatabase::RemoveAll() {
    return impl_->removeAll();
}
bool ExtensionDatabase::RebuildIndex() {
    return impl_->rebuildIndex();
}
StoreProblem ExtensionDatabase::LastProblem() const {
    return impl_->lastProblem();
}
void ExtensionDatabase::PrepareRecordNumbers() {
    impl_->followPath(false);
    impl_->prepareRecordNumbers();
}
bool ExtensionDatabase::HasMarkedRecords() {
    impl_->followPath(false);
    return impl_->hasMarked();
}
bool ExtensionDatabase::ReadRecords(long long first, long long last, const RecordVisitor& visit) {
    impl_->followPath(false);
    return impl_->readRecords(first, last, visit);
}
bool ExtensionDatabase::ReadSummaries(const SummaryVisitor& visit, long long* stamp) {
    impl_->followPath(false);
    return impl_->readSummaries(visit, stamp);
}
std::optional<long long> ExtensionDatabase::ChangeStamp() {
    impl_->followPath(false);
    return impl_->changeStamp();
}
std::optional<Text> ExtensionDatabase::ReadFieldOf(RecordId id, int field) {
    return impl_->readFieldOf(id, field);
}
bool ExtensionDatabase::ReadIdentifiedRecords(const IdentifiedVisitor& visit) {
    impl_->followPath(false);
    return impl_->readIdentifiedRecords(visit);
}
ExtensionDatabase::RecordChanges ExtensionDatabase::TakeRecordChanges() {
    return impl_->takeRecordChanges();
}
long long ExtensionDatabase::OtherConnectionsVersion() {
    impl_->followPath(false);
    return impl_->otherConnectionsVersion();
}
bool ExtensionDatabase::WriteBothFields(const Text& extension, const Text& annotation) {
    return impl_->writeBothFields(extension, annotation);
}
long long ExtensionDatabase::NumberOfKey(const Text& extension, bool exceptCurrent) {
    impl_->followPath(false);
    return impl_->numberOfKey(extension, exceptCurrent);
}
bool ExtensionDatabase::ApplyMerge(std::span<const RecordId> removals,
                                   std::span<const NewRecord> additions) {
    return impl_->applyMerge(removals, additions);
}
void ExtensionDatabase::ExpectStampAtNextMerge(long long stamp) {
    impl_->expectStampAtNextMerge(stamp);
}
bool ExtensionDatabase::MergeFoundChanges() const {
    return impl_->mergeFoundChanges();
}
bool ExtensionDatabase::BeginBatch() {
    return impl_->beginBatch();
}
bool ExtensionDatabase::EndBatch(bool commit) {
    return impl_->endBatch(commit);
}
bool ExtensionDatabase::IsOpen() const {
    return impl_->isOpen();
}
std::filesystem::path ExtensionDatabase::IndexPath(const Text& indexName) const {
    return impl_->indexPath(indexName);
}

bool KeepDatabaseFileAside(const std::filesystem::path& file, const std::filesystem::path& kept) {
    return store::MoveDatabaseFile(file, kept);
}

}  // namespace kavrun
