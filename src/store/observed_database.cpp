#include "store/observed_database.h"

namespace kavrun {

void ObservedDatabase::notify() {
    if (inBatch_) {
        changedInBatch_ = true;
    } else if (onChange_) {
        onChange_();
    }
}

// A failed change is rolled back by the store: nothing to tell.
bool ObservedDatabase::noticed(bool changed) {
    if (changed) {
        notify();
    }
    return changed;
}

bool ObservedDatabase::Open(const std::filesystem::path& path) {
    return noticed(ExtensionDatabase::Open(path));
}

void ObservedDatabase::Close() {
    ExtensionDatabase::Close();
    inBatch_ = false;
    changedInBatch_ = false;
    notify();
}

bool ObservedDatabase::PurgeDeleted() {
    // Not by counting: a count reads the record numbers, which a start-up
    // leaves until the window is shown.
    const bool anyMarked = HasMarkedRecords();
    const bool purged = ExtensionDatabase::PurgeDeleted();
    if (purged && anyMarked) {
        notify();
    }
    return purged;
}

bool ObservedDatabase::WriteField(int field, const Text& value) {
    return noticed(ExtensionDatabase::WriteField(field, value));
}

bool ObservedDatabase::AppendRecord(const Text& extension, const Text& annotation) {
    return noticed(ExtensionDatabase::AppendRecord(extension, annotation));
}

bool ObservedDatabase::RemoveAll() {
    return noticed(ExtensionDatabase::RemoveAll());
}

bool ObservedDatabase::WriteBothFields(const Text& extension, const Text& annotation) {
    return noticed(ExtensionDatabase::WriteBothFields(extension, annotation));
}

bool ObservedDatabase::ApplyMerge(std::span<const RecordId> removals,
                                  std::span<const NewRecord> additions) {
    return noticed(ExtensionDatabase::ApplyMerge(removals, additions));
}

bool ObservedDatabase::BeginBatch() {
    const bool begun = ExtensionDatabase::BeginBatch();
    if (begun) {
        inBatch_ = true;
        changedInBatch_ = false;
    }
    return begun;
}

bool ObservedDatabase::EndBatch(bool commit) {
    const bool ended = ExtensionDatabase::EndBatch(commit);
    // Committed or rolled back, the batch is over; a rollback also changes
    // what a listener may have read in between.
    const bool anyChange = changedInBatch_;
    inBatch_ = false;
    changedInBatch_ = false;
    if (anyChange) {
        notify();
    }
    return ended;
}

}  // namespace kavrun
