#include "store/extension_database.h"

#include <sqlite3.h>

#include <QFile>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/gbk.h"
#include "store/schema.h"
#include "store/sqlite_statement.h"

namespace kavrun {

using store::Statement;

Text StoredValue(std::string_view value, int width) {
    return text::bytesToText(value.substr(0, static_cast<std::size_t>(std::max(width, 0))));
}

Text NormaliseKey(std::string_view value, int flags, int width) {
    const Text stored = StoredValue(value, width);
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

class ExtensionDatabase::Impl {
  public:
    ~Impl() { close(); }

    // A transaction of its own, or a savepoint inside a batch.
    class Transaction {
      public:
        explicit Transaction(sqlite3* db) : db_(db) {
            outermost_ = sqlite3_get_autocommit(db_) != 0;
            begun_ = store::execute(db_, outermost_ ? "BEGIN IMMEDIATE" : "SAVEPOINT change");
        }
        ~Transaction() {
            if (begun_ && !finished_) {
                rollback();
            }
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        bool begun() const { return begun_; }
        bool commit() {
            finished_ = true;
            if (store::execute(db_, outermost_ ? "COMMIT" : "RELEASE change")) {
                return true;
            }
            rollback();
            return false;
        }

      private:
        void rollback() {
            finished_ = true;
            if (outermost_) {
                store::execute(db_, "ROLLBACK");
            } else {
                store::execute(db_, "ROLLBACK TO change");
                store::execute(db_, "RELEASE change");
            }
        }
        sqlite3* db_;
        bool outermost_ = false;
        bool begun_ = false;
        bool finished_ = false;
    };

    bool open(const std::filesystem::path& path) {
        if (db_ != nullptr) {
            return false;
        }
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            return false;
        }
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK ||
            !readSchema() || !configureConnection() || !reloadIds()) {
            close();
            return false;
        }
        path_ = path;
        cursor_ = 1;
        return true;
    }

    static bool create(const std::filesystem::path& path,
                       const std::vector<FieldDescriptor>& fields) {
        if (fields.size() != 2 || fields[0].typeCode != kFixedTextType ||
            fields[1].typeCode != kFixedTextType || fields[0].width <= 0 || fields[1].width <= 0) {
            return false;
        }
        // Built beside the target and renamed over it, so an existing file is
        // replaced whole or not at all.
        std::filesystem::path building = path;
        building += ".creating";
        std::error_code error;
        std::filesystem::remove(building, error);
        sqlite3* db = nullptr;
        bool built =
            sqlite3_open_v2(building.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) == SQLITE_OK &&
            store::execute(db, store::kCreateSchemaSql);
        for (std::size_t i = 0; built && i < fields.size(); ++i) {
            Statement insert(db, store::kInsertFieldSql);
            built = insert.use()
                        .bind(1, static_cast<long long>(i + 1))
                        .bindBytes(2, fields[i].name)
                        .bind(3, fields[i].typeCode)
                        .bind(4, fields[i].width)
                        .run();
        }
        built = sqlite3_close(db) == SQLITE_OK && built;
        if (built) {
            // A journal left by the replaced file must not be applied to the new one.
            removeCompanions(path);
            std::filesystem::rename(building, path, error);
            built = !error;
        }
        if (!built) {
            std::filesystem::remove(building, error);
        }
        return built;
    }

    void close() {
        detachIndex();
        statements_ = {};
        if (db_ != nullptr) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }

    bool isOpen() const { return db_ != nullptr; }

    std::filesystem::path indexPath(const Text& indexName) const {
        const QString name = gbk::toUnicode(indexName) + QStringLiteral(".ENX");
        const QByteArray fileName = QFile::encodeName(name);
        return path_.parent_path() / std::string(fileName.constData(), fileName.size());
    }

    bool createIndex(const Text& indexName, int flags, const Text& fieldName) {
        if (db_ == nullptr || indexName.empty() || indexName.find('/') != Text::npos ||
            indexName.find('\0') != Text::npos) {
            return false;
        }
        int field = 0;
        for (int i = 0; i < 2; ++i) {
            if (fieldNames_[i] == fieldName) {
                field = i + 1;
                break;
            }
        }
        if (field == 0) {
            return false;
        }
        detachIndex();
        const std::filesystem::path file = indexPath(indexName);
        if (!attachAndBuildIndex(file, flags, field)) {
            // A file that is not an index of ours is replaced by a new one.
            detachIndex();
            std::error_code error;
            std::filesystem::remove(file, error);
            removeCompanions(file);
            if (!attachAndBuildIndex(file, flags, field)) {
                detachIndex();
                return false;
            }
        }
        return true;
    }

    long long recordCount() {
        if (db_ == nullptr) {
            return 0;
        }
        followOtherConnections();
        return static_cast<long long>(ids_.size());
    }

    long long recordNumber() const { return db_ == nullptr ? 0 : cursor_; }

    bool goTo(long long number) {
        if (db_ == nullptr) {
            return false;
        }
        const long long count = recordCount();
        cursor_ = std::clamp<long long>(number, 1, std::max<long long>(count, 1));
        return true;
    }

    bool isBeforeFirst() { return db_ != nullptr && (recordCount() == 0 || cursor_ < 1); }
    bool isAfterLast() {
        if (db_ == nullptr) {
            return false;
        }
        const long long count = recordCount();
        return count == 0 || cursor_ > count;
    }

    bool findByIndex(const Text& value) {
        if (db_ == nullptr || !index_) {
            return false;
        }
        const long long count = recordCount();
        if (cursor_ > count) {
            return false;
        }
        auto use = index_->find.use();
        use.bindBytes(1, keyOf(value)).bind(2, cursor_ >= 1 ? idOf(cursor_) : 0);
        if (use.step() != SQLITE_ROW) {
            return false;
        }
        const long long found = numberOf(use.integer(0));
        if (found == 0) {
            return false;
        }
        cursor_ = found;
        return true;
    }

    Text readField(int field) {
        if (db_ == nullptr || (field != kExtensionField && field != kAnnotationField)) {
            return {};
        }
        return readFieldOf(cursor_, field).value_or(Text());
    }

    bool writeField(int field, const Text& value) {
        if (db_ == nullptr) {
            return false;
        }
        Transaction transaction(db_);
        return transaction.begun() && writeFieldInTransaction(field, value) && transaction.commit();
    }

    bool readRecords(long long first, long long last, const RecordVisitor& visit) {
        if (db_ == nullptr) {
            return false;
        }
        const long long count = recordCount();
        first = std::max<long long>(first, 1);
        last = std::min(last, count);
        if (first > last) {
            return true;
        }
        auto use = statements_.readRange.use();
        use.bind(1, idOf(first)).bind(2, last - first + 1);
        long long number = first;
        int result = SQLITE_ROW;
        while ((result = use.step()) == SQLITE_ROW) {
            visit(number++, use.bytes(0), use.bytes(1));
        }
        return result == SQLITE_DONE;
    }

    bool writeBothFields(const Text& extension, const Text& annotation) {
        if (db_ == nullptr) {
            return false;
        }
        Transaction transaction(db_);
        return transaction.begun() && writeFieldInTransaction(kExtensionField, extension) &&
               writeFieldInTransaction(kAnnotationField, annotation) && transaction.commit();
    }

    bool appendRecord(const Text& extension, const Text& annotation) {
        if (db_ == nullptr) {
            return false;
        }
        Transaction transaction(db_);
        if (!transaction.begun()) {
            return false;
        }
        followOtherConnections();
        const std::array<Text, 2> values{StoredValue(extension, width(kExtensionField)),
                                         StoredValue(annotation, width(kAnnotationField))};
        if (!statements_.append.use().bindBytes(1, values[0]).bindBytes(2, values[1]).run()) {
            return false;
        }
        const long long id = sqlite3_last_insert_rowid(db_);
        if (index_ && !insertKey(values[index_->field - 1], id)) {
            return false;
        }
        if (!transaction.commit()) {
            return false;
        }
        ids_.push_back(id);  // the new id is above every other one
        cursor_ = static_cast<long long>(ids_.size());
        return true;
    }

    bool markDeleted() {
        if (db_ == nullptr || !hasCurrentRecord()) {
            return false;
        }
        return statements_.mark.use().bind(1, idOf(cursor_)).run() && sqlite3_changes(db_) == 1;
    }

    bool purgeDeleted() {
        if (db_ == nullptr) {
            return false;
        }
        long long firstMarked = 0;
        {
            auto use = statements_.firstMarked.use();
            if (use.step() != SQLITE_ROW) {
                return false;
            }
            firstMarked = use.integer(0);
        }
        if (firstMarked > 0) {
            Transaction transaction(db_);
            if (!transaction.begun() || (index_ && !dropMarkedKeys()) ||
                !store::execute(db_, "DELETE FROM records WHERE marked <> 0") ||
                !transaction.commit() || !reloadIds()) {
                return false;
            }
        }
        cursor_ = 1;
        return true;
    }

    bool removeAll() {
        if (db_ == nullptr) {
            return false;
        }
        Transaction transaction(db_);
        if (!transaction.begun() || !store::execute(db_, "DELETE FROM records") ||
            (index_ && !store::execute(db_, "DELETE FROM enx.keys")) || !transaction.commit()) {
            return false;
        }
        ids_.clear();
        cursor_ = 1;
        return true;
    }

    bool rebuildIndex() {
        if (db_ == nullptr || !index_) {
            return false;
        }
        Transaction transaction(db_);
        return transaction.begun() && fillIndex() && transaction.commit();
    }

    bool beginBatch() { return db_ != nullptr && store::execute(db_, "BEGIN IMMEDIATE"); }

    bool endBatch(bool commit) {
        if (db_ == nullptr || sqlite3_get_autocommit(db_) != 0) {
            return false;
        }
        bool done = commit && store::execute(db_, "COMMIT");
        if (!done) {
            done = store::execute(db_, "ROLLBACK") && !commit;
            reloadIds();
        }
        goTo(cursor_);
        return done;
    }

  private:
    struct Statements {
        Statement dataVersion;
        Statement ids;
        std::array<Statement, 2> read;
        std::array<Statement, 2> write;
        Statement append;
        Statement mark;
        Statement firstMarked;
        Statement readRange;
    };
    struct Index {
        int flags = 0;
        int field = kExtensionField;
        Statement find;
        Statement insert;
        Statement remove;
    };

    int width(int field) const { return fieldWidths_[field - 1]; }

    bool hasCurrentRecord() {
        const long long count = recordCount();
        return count > 0 && cursor_ >= 1 && cursor_ <= count;
    }

    bool readSchema() {
        Statement format(db_, store::kReadFormatSql);
        auto formatUse = format.use();
        if (!format.valid() || formatUse.step() != SQLITE_ROW ||
            formatUse.bytes(0) != store::kFormatName) {
            return false;
        }
        Statement fields(db_, store::kReadFieldsSql);
        auto fieldsUse = fields.use();
        int found = 0;
        while (fields.valid() && fieldsUse.step() == SQLITE_ROW) {
            const long long number = fieldsUse.integer(0);
            const long long type = fieldsUse.integer(2);
            const long long fieldWidth = fieldsUse.integer(3);
            if (number < 1 || number > 2 || type != kFixedTextType || fieldWidth <= 0 ||
                fieldWidth > (1 << 20)) {
                return false;
            }
            fieldNames_[number - 1] = fieldsUse.bytes(1);
            fieldWidths_[number - 1] = static_cast<int>(fieldWidth);
            ++found;
        }
        return found == 2;
    }

    bool configureConnection() {
        sqlite3_busy_timeout(db_, store::kBusyTimeoutMs);
        // A read-only file still opens; its changes then fail one by one.
        if (sqlite3_db_readonly(db_, "main") == 0 &&
            (!store::execute(db_, "PRAGMA journal_mode=WAL") ||
             !store::execute(db_, "PRAGMA synchronous=FULL"))) {
            return false;
        }
        if (sqlite3_create_function_v2(
                db_, "kavrun_key", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                nullptr, &keyFunction, nullptr, nullptr, nullptr) != SQLITE_OK) {
            return false;
        }
        statements_.dataVersion = Statement(db_, "PRAGMA data_version");
        statements_.ids = Statement(db_, "SELECT id FROM records ORDER BY id");
        statements_.read[0] = Statement(db_, "SELECT extension FROM records WHERE id = ?1");
        statements_.read[1] = Statement(db_, "SELECT annotation FROM records WHERE id = ?1");
        statements_.write[0] = Statement(db_, "UPDATE records SET extension = ?2 WHERE id = ?1");
        statements_.write[1] = Statement(db_, "UPDATE records SET annotation = ?2 WHERE id = ?1");
        statements_.append =
            Statement(db_, "INSERT INTO records(extension, annotation, marked) VALUES(?1, ?2, 0)");
        statements_.mark = Statement(db_, "UPDATE records SET marked = 1 WHERE id = ?1");
        statements_.firstMarked =
            Statement(db_, "SELECT coalesce(min(id), 0) FROM records WHERE marked <> 0");
        statements_.readRange = Statement(
            db_, "SELECT extension, annotation FROM records WHERE id >= ?1 ORDER BY id LIMIT ?2");
        return statements_.dataVersion.valid() && statements_.ids.valid() &&
               statements_.readRange.valid() && statements_.read[0].valid() &&
               statements_.read[1].valid() && statements_.write[0].valid() &&
               statements_.write[1].valid() && statements_.append.valid() &&
               statements_.mark.valid() && statements_.firstMarked.valid();
    }

    // Record numbers map onto ids through ids_, which follows the file: it is
    // read again when another connection has committed a change.
    bool reloadIds() {
        ids_.clear();
        auto use = statements_.ids.use();
        int result = SQLITE_ROW;
        while ((result = use.step()) == SQLITE_ROW) {
            ids_.push_back(use.integer(0));
        }
        dataVersion_ = currentDataVersion();
        return result == SQLITE_DONE;
    }

    long long currentDataVersion() {
        auto use = statements_.dataVersion.use();
        return use.step() == SQLITE_ROW ? use.integer(0) : -1;
    }

    void followOtherConnections() {
        if (currentDataVersion() != dataVersion_) {
            reloadIds();
        }
    }

    long long idOf(long long number) const { return ids_[static_cast<std::size_t>(number - 1)]; }

    // The number of the record with this id, or 0 when it is not there.
    long long numberOf(long long id) {
        auto found = std::lower_bound(ids_.begin(), ids_.end(), id);
        if (found == ids_.end() || *found != id) {
            reloadIds();
            found = std::lower_bound(ids_.begin(), ids_.end(), id);
            if (found == ids_.end() || *found != id) {
                return 0;
            }
        }
        return (found - ids_.begin()) + 1;
    }

    static void keyFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(arguments[0]));
        const int size = sqlite3_value_bytes(arguments[0]);
        const Text key = NormaliseKey(
            std::string_view(bytes == nullptr ? "" : bytes, static_cast<std::size_t>(size)),
            sqlite3_value_int(arguments[1]), sqlite3_value_int(arguments[2]));
        sqlite3_result_blob64(context, key.empty() ? "" : key.data(), key.size(), SQLITE_TRANSIENT);
    }

    std::optional<Text> readFieldOf(long long number, int field) {
        if (number < 1 || number > static_cast<long long>(ids_.size())) {
            return std::nullopt;
        }
        auto use = statements_.read[field - 1].use();
        use.bind(1, idOf(number));
        if (use.step() != SQLITE_ROW) {
            return std::nullopt;
        }
        return use.bytes(0);
    }

    bool writeFieldInTransaction(int field, const Text& value) {
        if ((field != kExtensionField && field != kAnnotationField) || !hasCurrentRecord()) {
            return false;
        }
        const Text stored = StoredValue(value, width(field));
        const std::optional<Text> old = readFieldOf(cursor_, field);
        if (!old) {
            return false;
        }
        if (*old == stored) {
            return true;
        }
        const long long id = idOf(cursor_);
        if (!statements_.write[field - 1].use().bind(1, id).bindBytes(2, stored).run() ||
            sqlite3_changes(db_) != 1) {
            return false;
        }
        if (index_ && index_->field == field) {
            const Text oldKey = keyOf(*old);
            const Text newKey = keyOf(stored);
            if (oldKey != newKey &&
                (!index_->remove.use().bindBytes(1, oldKey).bind(2, id).run() ||
                 !index_->insert.use().bindBytes(1, newKey).bind(2, id).run())) {
                return false;
            }
        }
        return true;
    }

    // The index key of a value of the indexed field.
    Text keyOf(std::string_view value) const {
        return NormaliseKey(value, index_->flags, width(index_->field));
    }

    bool insertKey(const Text& storedValue, long long id) {
        return index_->insert.use().bindBytes(1, keyOf(storedValue)).bind(2, id).run();
    }

    bool dropMarkedKeys() {
        Statement drop(db_, index_->field == kExtensionField
                                ? store::kDropMarkedKeysFromExtensionSql
                                : store::kDropMarkedKeysFromAnnotationSql);
        return drop.use().bind(1, index_->flags).bind(2, width(index_->field)).run();
    }

    bool attachAndBuildIndex(const std::filesystem::path& file, int flags, int field) {
        // The connection may not create files; an empty file is an empty database.
        std::error_code error;
        if (!std::filesystem::exists(file, error) && !std::ofstream(file, std::ios::binary)) {
            return false;
        }
        Statement attach(db_, "ATTACH DATABASE ?1 AS enx");
        if (!attach.use().bindText(1, file.native()).run()) {
            return false;
        }
        auto index = std::make_unique<Index>();
        index->flags = flags;
        index->field = field;
        index_ = std::move(index);
        store::execute(db_, "PRAGMA enx.journal_mode=WAL");
        {
            Transaction transaction(db_);
            if (!transaction.begun() || !store::execute(db_, store::kCreateIndexTableSql) ||
                !fillIndex() || !transaction.commit()) {
                return false;
            }
        }
        index_->find = Statement(
            db_, "SELECT id FROM enx.keys WHERE key = ?1 AND id >= ?2 ORDER BY id LIMIT 1");
        index_->insert = Statement(db_, "INSERT INTO enx.keys(key, id) VALUES(?1, ?2)");
        index_->remove = Statement(db_, "DELETE FROM enx.keys WHERE key = ?1 AND id = ?2");
        return index_->find.valid() && index_->insert.valid() && index_->remove.valid();
    }

    bool fillIndex() {
        Statement fill(db_, index_->field == kExtensionField ? store::kFillIndexFromExtensionSql
                                                             : store::kFillIndexFromAnnotationSql);
        return store::execute(db_, "DELETE FROM enx.keys") &&
               fill.use().bind(1, index_->flags).bind(2, width(index_->field)).run();
    }

    void detachIndex() {
        if (db_ != nullptr && index_) {
            index_.reset();
            if (sqlite3_get_autocommit(db_) == 0) {
                store::execute(db_, "ROLLBACK");
            }
            store::execute(db_, "DETACH DATABASE enx");
        }
        index_.reset();
    }

    // The journal files SQLite keeps beside a database file.
    static void removeCompanions(const std::filesystem::path& file) {
        std::error_code error;
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            std::filesystem::path companion = file;
            companion += suffix;
            std::filesystem::remove(companion, error);
        }
    }

    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    std::array<Text, 2> fieldNames_;
    std::array<int, 2> fieldWidths_{kExtensionWidth, kAnnotationWidth};
    long long cursor_ = 1;
    std::vector<long long> ids_;
    long long dataVersion_ = -1;
    Statements statements_;
    std::unique_ptr<Index> index_;

    friend class ExtensionDatabase;
};

ExtensionDatabase::ExtensionDatabase() : impl_(std::make_unique<Impl>()) {}
ExtensionDatabase::~ExtensionDatabase() = default;

bool ExtensionDatabase::Open(const std::filesystem::path& path) {
    return impl_->open(path);
}
bool ExtensionDatabase::Create(const std::filesystem::path& path,
                               const std::vector<FieldDescriptor>& fields) {
    return Impl::create(path, fields);
}
bool ExtensionDatabase::CreateIndex(const Text& indexName, int flags, const Text& fieldName) {
    return impl_->createIndex(indexName, flags, fieldName);
}
void ExtensionDatabase::Close() {
    impl_->close();
}
bool ExtensionDatabase::PurgeDeleted() {
    return impl_->purgeDeleted();
}
long long ExtensionDatabase::RecordCount() {
    return impl_->recordCount();
}
long long ExtensionDatabase::RecordNumber() {
    return impl_->recordNumber();
}
bool ExtensionDatabase::GoTo(long long number) {
    return impl_->goTo(number);
}
bool ExtensionDatabase::IsBeforeFirst() {
    return impl_->isBeforeFirst();
}
bool ExtensionDatabase::IsAfterLast() {
    return impl_->isAfterLast();
}
bool ExtensionDatabase::FindByIndex(const Text& text) {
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
bool ExtensionDatabase::ReadRecords(long long first, long long last, const RecordVisitor& visit) {
    return impl_->readRecords(first, last, visit);
}
bool ExtensionDatabase::WriteBothFields(const Text& extension, const Text& annotation) {
    return impl_->writeBothFields(extension, annotation);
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

}  // namespace kavrun
