#pragma once

// The search of the stored records by a part of their extension or
// annotation: the needle is matched on characters (never across a GBK
// character boundary), ASCII case ignored, nothing else folded; an empty
// needle lists every record. Results are in number order.
//
// While started, the search holds the records in memory and keeps them
// current: a change this copy made is applied record by record, together
// with the results; a change another copy committed (seen by the file's data
// version, as the lookup sees it) makes it read them all again. Stopped, it
// holds nothing.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "search/record_snapshot.h"
#include "store/extension_database.h"

namespace kavrun {

// What a result row shows.
struct FoundRecord {
    Text extension;
    Text firstLine;  // the annotation up to its first line break
};

// The annotation up to its first line break ("\r" or "\n").
Text FirstLine(const Text& annotation);

class RecordSearch {
  public:
    explicit RecordSearch(ExtensionDatabase& database);

    // Reads the records and runs the needle; false when they cannot be read
    // (the results are empty then).
    bool Start();
    // Lets go of the records and the results.
    void Stop();
    bool IsStarted() const { return started_; }

    // Runs the search for a new needle (GBK bytes).
    void SetNeedle(const Text& needle);
    const Text& Needle() const { return needle_; }

    // This copy changed records: while started, what it changed is read
    // again and the results follow.
    void RecordsChanged();
    // Reads everything again when another copy committed a change since the
    // last look; true when it did.
    bool FollowOtherCopies();

    // Record numbers of the matches, ascending (worked out when asked for).
    const std::vector<long long>& Results();
    std::size_t ResultCount() const { return resultIds_.size(); }
    // The row of a result, read from the store; nothing when the index is
    // out of range or the record cannot be read.
    std::optional<FoundRecord> Row(std::size_t index);

    // Runs after every new set of results.
    std::function<void()> onResultsChanged;

  private:
    // Reads every record again and runs the needle; false when they cannot
    // be read.
    bool reload();
    void run();
    void changed();

    ExtensionDatabase& database_;
    RecordSnapshot snapshot_;
    Text needle_;
    std::vector<RecordId> resultIds_;
    std::vector<long long> numbers_;
    bool numbersCurrent_ = false;
    long long seenVersion_ = -1;
    bool started_ = false;
};

}  // namespace kavrun
