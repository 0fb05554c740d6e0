#pragma once

// The search of the stored records by a part of their extension or
// annotation: the needle is matched on characters (never across a GBK
// character boundary), ASCII case ignored, nothing else folded; an empty
// needle lists every record. Results are record numbers in number order.
//
// While started, the search holds the records in memory and reads them again
// whenever they change, so its results stay current; stopped, it holds
// nothing.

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

    // The records changed: while started, reads them again and runs the
    // needle again.
    void RecordsChanged();

    // Record numbers of the matches, ascending.
    const std::vector<long long>& Results() const { return results_; }
    // The row of a result, read from the store; nothing when the index is
    // out of range or the record cannot be read.
    std::optional<FoundRecord> Row(std::size_t index);

    // Runs after every new set of results.
    std::function<void()> onResultsChanged;

  private:
    void run();

    ExtensionDatabase& database_;
    RecordSnapshot snapshot_;
    Text needle_;
    std::vector<long long> results_;
    bool started_ = false;
};

}  // namespace kavrun
