/*
 * Keeps a search's result ids current against the database. Start loads a RecordSnapshot and runs
 * the needle. RecordsChanged patches the results for the ids this copy changed. A moved data
 * version of the other connections forces a full reload. Results are held as ids and turned into
 * 1-based record numbers only when Results is asked, through the snapshot's order; each new result
 * set drops those numbers and calls onResultsChanged.
 */
#include "search/record_search.h"

#include <algorithm>
#include <utility>

namespace kavrun {

Text FirstLine(const Text& annotation) {
    // end starts at length + 1, so with neither break found end - 1 keeps the whole text;
    // otherwise the earlier of the two breaks found decides.
    long long end = text::length(annotation) + 1;
    for (const char* lineBreak : {"\r", "\n"}) {
        const long long at = text::find(annotation, lineBreak);
        if (at != -1) {
            end = std::min(end, at);
        }
    }
    return text::left(annotation, end - 1);
}

RecordSearch::RecordSearch(ExtensionDatabase& database) : database_(database) {}

bool RecordSearch::Start() {
    // The flag is set before reading, so the search counts as started even when the records cannot
    // be read.
    started_ = true;
    return reload();
}

void RecordSearch::Stop() {
    started_ = false;
    snapshot_.Clear();
    // Swapping with empty vectors gives their memory back, which clear would keep.
    std::vector<RecordId>().swap(resultIds_);
    std::vector<long long>().swap(numbers_);
    numbersCurrent_ = false;
}

// Everything read anew, what this copy changed before included, and the
// needle run over it.
bool RecordSearch::reload() {
    // The version is taken before the snapshot is read, so a commit landing during the load shows
    // as a newer version at the next look and is read again.
    seenVersion_ = database_.OtherConnectionsVersion();
    // Pending changes of this copy are dropped: the full load below already holds them.
    database_.TakeRecordChanges();
    const bool loaded = snapshot_.Load(database_);
    run();
    return loaded;
}

void RecordSearch::SetNeedle(const Text& needle) {
    needle_ = needle;
    // When FollowOtherCopies reloads, it has already run the needle, so run is needed only when it
    // did not.
    if (started_ && !FollowOtherCopies()) {
        run();
    }
}

bool RecordSearch::FollowOtherCopies() {
    if (!started_ || database_.OtherConnectionsVersion() == seenVersion_) {
        return false;
    }
    reload();
    return true;
}

void RecordSearch::RecordsChanged() {
    if (!started_ || FollowOtherCopies()) {
        return;
    }
    const ExtensionDatabase::RecordChanges changes = database_.TakeRecordChanges();
    // A change of every record is handled like another copy's commit, by reading everything again.
    if (changes.all) {
        reload();
        return;
    }
    // With the database closed the results become empty rather than being read through it.
    if (!database_.IsOpen()) {
        snapshot_.Clear();
        run();
        return;
    }
    snapshot_.Update(database_, changes.ids);
    // Only the changed records can have joined or left the results.
    for (const RecordId id : changes.ids) {
        // resultIds_ stays ascending because each id is erased or inserted at its lower_bound
        // place.
        const auto place = std::lower_bound(resultIds_.begin(), resultIds_.end(), id);
        const bool listed = place != resultIds_.end() && *place == id;
        const bool holds = snapshot_.Holds(id, needle_);
        if (listed && !holds) {
            resultIds_.erase(place);
        } else if (!listed && holds) {
            resultIds_.insert(place, id);
        }
    }
    // Called even when no id joined or left, since an added or removed record shifts the numbers
    // of the records after it.
    changed();
}

const std::vector<long long>& RecordSearch::Results() {
    if (!numbersCurrent_) {
        numbers_.clear();
        // Both lists ascend, so each search starts from the last hit; with order {3,7,9} and
        // results {7,9} the numbers come out as 2 and 3.
        numbers_.reserve(resultIds_.size());
        const std::vector<RecordId>& order = snapshot_.Order();
        auto from = order.begin();
        for (const RecordId id : resultIds_) {
            from = std::lower_bound(from, order.end(), id);
            numbers_.push_back((from - order.begin()) + 1);
        }
        numbersCurrent_ = true;
    }
    return numbers_;
}

std::optional<FoundRecord> RecordSearch::Row(std::size_t index) {
    if (index >= resultIds_.size()) {
        return std::nullopt;
    }
    // The texts come from the store, not the snapshot, because the snapshot holds them with ASCII
    // letters upper-cased.
    std::optional<RecordTexts> stored = database_.ReadTextsOf(resultIds_[index]);
    if (!stored) {
        return std::nullopt;
    }
    return FoundRecord{std::move(stored->extension), FirstLine(stored->annotation)};
}

void RecordSearch::run() {
    // The whole result list is replaced by the snapshot's answer for the current needle.
    resultIds_ = snapshot_.Find(needle_).ids;
    changed();
}

void RecordSearch::changed() {
    numbersCurrent_ = false;
    if (onResultsChanged) {
        onResultsChanged();
    }
}

}  // namespace kavrun
