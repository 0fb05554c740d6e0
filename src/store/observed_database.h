#pragma once

#include <functional>

#include "store/extension_database.h"

namespace kavrun {

// The store, telling a listener after every operation that changed what the
// records read (their number, order or fields), once per operation and, in a
// batch, once when the batch ends. A delete mark alone changes nothing that
// is read, and neither does a purge that found nothing marked.
//
// Changes made by another copy of the program through its own connection are
// not seen here.
class ObservedDatabase : public ExtensionDatabase {
  public:
    using ExtensionDatabase::ExtensionDatabase;

    void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }

    bool Open(const std::filesystem::path& path) override;
    void Close() override;
    bool PurgeDeleted() override;
    bool WriteField(int field, const Text& value) override;
    bool AppendRecord(const Text& extension, const Text& annotation) override;
    bool RemoveAll() override;
    bool WriteBothFields(const Text& extension, const Text& annotation) override;
    bool ApplyMerge(std::span<const RecordId> removals,
                    std::span<const NewRecord> additions) override;
    bool BeginBatch() override;
    bool EndBatch(bool commit) override;

  private:
    void notify();
    // The operation's result, passed through after the listener heard of a
    // success.
    bool noticed(bool changed);

    std::function<void()> onChange_;
    bool inBatch_ = false;
    bool changedInBatch_ = false;
};

}  // namespace kavrun
