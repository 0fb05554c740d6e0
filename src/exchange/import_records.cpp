#include "exchange/import_records.h"

#include <optional>
#include <utility>

#include "exchange/duplicate_walk.h"
#include "exchange/exchange_text.h"

namespace kavrun {

namespace {

// The merge of one import. The stored side is read as one snapshot: each
// record's id, key and annotation length, and the change stamp it was read
// at. Marks are not written while the walk runs: they are gathered, and a
// completed walk writes them, the purge and the appends in one transaction.
// So a Cancel, or the program ending while a question is on screen, leaves
// the database as it was before the import, and no lock is held while the
// user reads.
//
// Another copy of the program may change the records between the walk and
// the write. The write therefore checks, holding the write lock, that the
// stamp is still the one the walk read; when it moved, the decisions are
// dropped and the walk is done again. A walk that asks nothing is done again
// holding the lock, so it cannot be outrun twice; one that asks questions
// never holds the lock, and the user is told before being asked again.
class Merge {
  public:
    Merge(ExtensionDatabase& database, Text text, DuplicatePolicy policy,
          DuplicateReviewer& reviewer)
        : database_(database),
          policy_(policy),
          reviewer_(reviewer),
          text_(std::move(text)),
          entries_(ParseExchangeViews(text_)) {}

    // Walks and writes until the write meets the records the walk read, or
    // the user stops the import.
    ImportReport run() {
        bool locked = false;
        for (;;) {
            if (locked && !database_.BeginBatch()) {
                return finish(false);
            }
            const Walk walk = this->walk(locked);
            if (walk == Walk::Stopped) {
                if (locked) {
                    database_.EndBatch(false);
                }
                report_.stopped = true;
                return report_;  // record of the question stays current
            }
            Written written = Written::Failed;
            if (walk == Walk::Done) {
                written = write();
            } else if (walk == Walk::Stale) {
                written = Written::Stale;
            }
            if (locked && !database_.EndBatch(written == Written::Yes) && written == Written::Yes) {
                written = Written::Failed;
            }
            if (walk == Walk::Unreadable || written != Written::Stale) {
                return finish(written == Written::Yes);
            }
            if (asked_) {
                ++report_.askedAgain;
                reviewer_.recordsChanged();
            }
            // Questions are never asked with the lock held.
            locked = !asked_ && policy_ != DuplicatePolicy::Manual;
        }
    }

  private:
    enum class Walk { Done, Stopped, Stale, Unreadable };
    enum class Written { Yes, Stale, Failed };

    Walk walk(bool locked) {
        locked_ = locked;
        asked_ = false;
        stale_ = false;
        marks_.clear();
        additions_.clear();
        // The keys live only while the walk runs: the write needs its own
        // memory for the new records and their keys.
        KeyList storedKeys;
        KeyList entryKeys;
        entryKeys.reserve(entries_.size(), entries_.size() * 8);
        for (const ImportEntryView& entry : entries_) {
            entryKeys.add(NormaliseKey(entry.extension));
        }
        // A delete-marked record is gone for the user: it is no duplicate,
        // and the write purges it.
        const bool read = database_.ReadSummaries(
            [this, &storedKeys](const RecordSummary& record) {
                if (record.marked) {
                    return;
                }
                storedKeys.add(NormaliseKey(record.extension));
                storedIds_.push_back(record.id);
                storedNumbers_.push_back(record.number);
                storedLengths_.push_back(record.annotationLength);
            },
            &stamp_);
        if (!read) {
            return Walk::Unreadable;
        }
        const bool completed = WalkDuplicates(
            storedKeys, entryKeys,
            [this](std::size_t record, std::size_t entry) { return decide(record, entry); },
            removed_);
        storedIds_ = {};
        storedNumbers_ = {};
        storedLengths_ = {};
        if (completed) {
            return Walk::Done;
        }
        return stale_ ? Walk::Stale : Walk::Stopped;
    }

    // Writes the marks, the purge and the appends as one, holding the write
    // lock, unless the records moved since the walk read them.
    Written write() {
        additions_.clear();
        additions_.reserve(entries_.size());
        for (std::size_t j = 0; j < entries_.size(); ++j) {
            if (!removed_[j]) {
                additions_.push_back({entries_[j].extension, entries_[j].annotation});
            }
        }
        database_.ExpectStampAtNextMerge(stamp_);
        if (database_.ApplyMerge(marks_, additions_)) {
            return Written::Yes;
        }
        return database_.MergeFoundChanges() ? Written::Stale : Written::Failed;
    }

    ImportReport finish(bool written) {
        database_.RebuildIndex();
        report_.written = written;
        report_.added = written ? static_cast<long long>(additions_.size()) : 0;
        report_.recordCount = database_.RecordCount();
        if (!written) {
            const std::size_t unwritten = additions_.empty() && marks_.empty()
                                              ? entries_.size()
                                              : additions_.size() + marks_.size();
            report_.unwritten = static_cast<long long>(unwritten);
        }
        return report_;
    }

    DuplicateAction decide(std::size_t record, std::size_t entry) {
        const ImportEntryView& imported = entries_[entry];
        switch (policy_) {
            case DuplicatePolicy::Keep:
                return DuplicateAction::RemoveEntry;
            case DuplicatePolicy::Overwrite:
                mark(record);
                return DuplicateAction::KeepEntry;
            case DuplicatePolicy::Auto:
                if (storedLengths_[record] >= text::length(imported.annotation)) {
                    return DuplicateAction::RemoveEntry;
                }
                mark(record);
                return DuplicateAction::KeepEntry;
            case DuplicatePolicy::Manual:
                break;
        }
        // No question on records that are no longer the ones walked, and
        // none while the write lock is held: the walk is done again.
        if (locked_ || database_.ChangeStamp() != std::optional<long long>(stamp_)) {
            stale_ = true;
            return DuplicateAction::Stop;
        }
        const RecordId id = storedIds_[record];
        const RecordTexts texts = database_.ReadTextsOf(id).value_or(RecordTexts{});
        const Text& extension = texts.extension;
        const Text& stored = texts.annotation;
        database_.GoTo(storedNumbers_[record]);
        asked_ = true;
        ++report_.questions;
        const DuplicateAnswer answer =
            reviewer_.review({text::lower(extension), Text(imported.annotation), stored});
        if (answer == DuplicateAnswer::KeepStored) {
            return DuplicateAction::RemoveEntry;
        }
        if (answer == DuplicateAnswer::ReplaceStored) {
            mark(record);
            return DuplicateAction::KeepEntry;
        }
        return DuplicateAction::Stop;  // the record of the question stays current
    }

    void mark(std::size_t record) { marks_.push_back(storedIds_[record]); }

    ExtensionDatabase& database_;
    const DuplicatePolicy policy_;
    DuplicateReviewer& reviewer_;
    const Text text_;
    const std::vector<ImportEntryView> entries_;
    // While a walk runs: the walked records that can be duplicates, in
    // number order.
    std::vector<RecordId> storedIds_;
    std::vector<long long> storedNumbers_;
    std::vector<long long> storedLengths_;
    long long stamp_ = 0;
    bool locked_ = false;
    bool asked_ = false;
    bool stale_ = false;
    std::vector<RecordId> marks_;
    std::vector<bool> removed_;
    std::vector<NewRecord> additions_;
    ImportReport report_;
};

}  // namespace

ImportReport RunImport(ExtensionDatabase& database, Text text, DuplicatePolicy policy,
                       DuplicateReviewer& reviewer) {
    Merge merge(database, std::move(text), policy, reviewer);
    return merge.run();
}

}  // namespace kavrun
