// The index file's life: attached, checked, rebuilt, attached again.

#include "store/database_impl.h"

#include <QFile>

#include "platform/gbk.h"
#include "store/sqlite_problem.h"

namespace kavrun {

using store::IsDamage;
using store::ProblemOf;
using store::Statement;
using store::Transaction;

// The GBK-encoded index name is turned into Unicode, given the ".ENX" suffix, encoded for the
// local file system and placed in the directory of the records' file. For example, the name ABC
// next to /data/x.db gives /data/ABC.ENX.
std::filesystem::path ExtensionDatabase::Impl::indexPath(const Text& indexName) const {
    const QString name = gbk::toUnicode(indexName) + QStringLiteral(".ENX");
    const QByteArray fileName = QFile::encodeName(name);
    return path_.parent_path() / std::string(fileName.constData(), fileName.size());
}

// The name is refused when it is empty, holds a '/' (which would leave the records' directory) or
// holds a NUL (which would cut the name short). It is also refused while a transaction is open,
// the same rule recoverIndex keeps.
bool ExtensionDatabase::Impl::createIndex(const Text& indexName, int flags, const Text& fieldName) {
    if (db_ == nullptr || indexName.empty() || indexName.find('/') != Text::npos ||
        indexName.find('\0') != Text::npos || sqlite3_get_autocommit(db_) == 0) {
        return fail(StoreProblem::Failed);
    }
    // field is 1-based and left at 0 when no name matches. The two names are those readSchema
    // read; if both equal fieldName, the first match wins and field 1 is chosen.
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

// Fails without changing anything when followPath refuses or no index is attached. Outside a
// batch, an index that reports itself current only has its stale flag cleared. Inside a batch, or
// when the index is not current, the rebuild runs and must commit before the flag is cleared.
bool ExtensionDatabase::Impl::rebuildIndex() {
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

// blocks_ and index_ are dropped first, so nothing holds the old attachment while the new one is
// made. Any failure reports its problem through fail and leaves index_ empty.
bool ExtensionDatabase::Impl::attachIndex(const std::filesystem::path& file,
                                          const store::IndexSettings& settings) {
    blocks_.reset();  // its statements read the index file
    index_.reset();
    statements_.indexVersion = {};
    int result = SQLITE_OK;
    std::optional<store::FileIdentity> before = store::IdentityOf(file);
    index_ = store::IndexFile::Attach(db_, file, settings, options_.busyTimeoutMs, result);
    if (!index_ && IsDamage(result)) {
        // Only a file SQLite cannot read is replaced, and only while this
        // copy holds the database's write lock.
        Transaction lock(db_);
        if (!lock.begun()) {
            return fail(ProblemOf(lock.beginResult()));
        }
        store::RemoveIndexFile(file);
        lock.commit();
        // The identity read before the attach belonged to the removed file. Once it is cleared,
        // the identity of the newly created file is read after the attach below.
        before.reset();
        index_ = store::IndexFile::Attach(db_, file, settings, options_.busyTimeoutMs, result);
    }
    if (!index_) {
        // Attach can leave index_ empty and result at SQLITE_OK. Mapping that to SQLITE_ERROR
        // makes sure fail never records a success code.
        return fail(ProblemOf(result == SQLITE_OK ? SQLITE_ERROR : result));
    }
    // A file the attach created was not there before it.
    indexFile_ = store::WatchedFile(file, before ? before : store::IdentityOf(file));
    statements_.indexVersion = Statement(db_, "PRAGMA enx.data_version");
    // data_version from the index schema is the baseline against which later commits by other
    // connections are noticed.
    seenIndex_ = readVersion(statements_.indexVersion);
    indexStale_ = false;
    problem_ = StoreProblem::None;
    // When the version statement could not be prepared, false is returned even though the index is
    // attached and problem_ is cleared.
    return statements_.indexVersion.valid();
}

// index_ must be attached: it is dereferenced without a check.
bool ExtensionDatabase::Impl::recoverIndex() {
    if (sqlite3_get_autocommit(db_) == 0) {
        return false;  // not inside a transaction: detaching would end it
    }
    // Both are copied before attachIndex resets index_, which is the object they are read from.
    const store::IndexSettings settings = index_->settings();
    const std::filesystem::path file = index_->file();
    return attachIndex(file, settings);
}

}  // namespace kavrun
