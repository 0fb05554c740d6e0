// Finding a record by its key, and the fields of the record just found.

#include "store/database_impl.h"

namespace kavrun {

using store::Statement;

// Searches the index from the cursor's record onwards, in at most two passes; a second pass
// follows reattaching the index or another connection's commit. It falls back to findWithoutIndex
// when the index errs twice, is stale, or both passes ended early.
bool ExtensionDatabase::Impl::findByIndex(const Text& value) {
    // Dropped first, so a failed search leaves no earlier fields for readField.
    found_.reset();
    if (db_ == nullptr || !index_) {
        return false;
    }
    const Text key = index_->keyOf(value);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<long long> fromId = firstIdFromCursor();
        // Nothing means the file could not be read.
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
            // A commit of this connection's own does not repeat the search; only another
            // connection's does.
            if (anotherCopyChanged) {
                continue;  // again, with the map and the index as they are now
            }
        }
        // Even a match from the index is not used while the index could not be brought up to date.
        if (indexStale_) {
            return findWithoutIndex(key);
        }
        if (!foundId) {
            return false;
        }
        // Its number is worked out only when someone asks for it.
        cursor_.setRecord(*foundId);
        // Only this path sets the mark; readField then answers from foundFields_ without a query.
        found_.set = true;
        return true;
    }
    // Reached only when both passes ended with continue.
    return findWithoutIndex(key);
}

Text ExtensionDatabase::Impl::readField(int field) {
    // Only the two known fields are read; any other number gives empty text.
    if (db_ == nullptr || (field != kExtensionField && field != kAnnotationField)) {
        return {};
    }
    // The fields of a record just found were read with it.
    if (found_) {
        return foundFields_[static_cast<std::size_t>(field - 1)];
    }
    // Without a found record, the field is read from the file for the current record.
    if (!sync()) {
        return {};
    }
    const std::optional<long long> id = currentId();
    if (!id) {
        return {};
    }
    return readFieldOf(*id, field).value_or(Text());
}

std::optional<Text> ExtensionDatabase::Impl::readFieldOf(RecordId id, int field) {
    if (db_ == nullptr || (field != kExtensionField && field != kAnnotationField)) {
        return std::nullopt;
    }
    // One prepared read per field, picked by field - 1, as foundFields_ is.
    auto use = statements_.read[static_cast<std::size_t>(field - 1)].use();
    use.bind(1, id);
    if (use.step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return use.bytes(0);
}

std::optional<RecordTexts> ExtensionDatabase::Impl::readTextsOf(RecordId id) {
    if (db_ == nullptr) {
        return std::nullopt;
    }
    auto use = statements_.readTexts.use();
    use.bind(1, id);
    if (use.step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return RecordTexts{use.bytes(0), use.bytes(1)};
}

// Gives the number of the first record whose key matches, optionally other than the current
// record; 0 when there is none or a step fails.
long long ExtensionDatabase::Impl::numberOfKey(const Text& extension, bool exceptCurrent) {
    found_.reset();
    if (db_ == nullptr || !sync()) {
        return 0;
    }
    // With no current record, 0 is bound as the id to pass over.
    const long long except = exceptCurrent ? currentId().value_or(0) : 0;
    const bool indexed = index_ && index_->settings().field == kExtensionField;
    // Without an index on the extension field, the key ignores case and spaces at the field's
    // width.
    const int flags = indexed ? index_->settings().flags : (IgnoreCase | IgnoreSpaces);
    const int keyWidth = indexed ? index_->settings().width : width(kExtensionField);
    const Text key = NormaliseKey(extension, flags, keyWidth);
    // The index is searched only while it is both not stale and current.
    const bool throughIndex = indexed && !indexStale_ && index_->isCurrent();
    Statement& find = throughIndex ? index_->firstUnmarked() : statements_.keyWithoutIndex;
    if (!find.valid()) {
        return 0;
    }
    auto use = find.use();
    use.bindBytes(1, key).bind(2, except);
    // The scan works out each row's key itself and so also needs the flags and width.
    if (!throughIndex) {
        use.bind(3, flags).bind(4, keyWidth);
    }
    if (use.step() != SQLITE_ROW) {
        return 0;
    }
    // An id whose number cannot be worked out gives 0.
    return numberAt(use.integer(0)).value_or(0);
}

bool ExtensionDatabase::Impl::findWithoutIndex(const Text& key) {
    // Prepared on first use for the field the index covers; index_ is used without a check, and
    // the only caller here returns early without an index.
    if (!statements_.findWithoutIndex.valid()) {
        const char* column =
            index_->settings().field == kExtensionField ? "extension" : "annotation";
        const std::string sql = std::string("SELECT id FROM records WHERE kavrun_key(") + column +
                                ", ?3, ?4) = ?1 AND id >= ?2 ORDER BY id LIMIT 1";
        statements_.findWithoutIndex = Statement(db_, sql);
    }
    const std::optional<long long> fromId = firstIdFromCursor();
    if (!fromId) {
        return false;
    }
    auto use = statements_.findWithoutIndex.use();
    // ids at or after fromId in ascending order, so the first match from the cursor onwards is
    // found; a search from the first record uses the lowest long long.
    use.bindBytes(1, key)
        .bind(2, *fromId)
        .bind(3, index_->settings().flags)
        .bind(4, index_->settings().width);
    if (use.step() != SQLITE_ROW) {
        return false;
    }
    // The found mark is not set here, so later reads go through the current id rather than
    // foundFields_.
    cursor_.setRecord(use.integer(0));
    return true;
}

}  // namespace kavrun
