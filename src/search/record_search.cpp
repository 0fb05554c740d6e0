#include "search/record_search.h"

#include <algorithm>

namespace kavrun {

Text FirstLine(const Text& annotation) {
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
    started_ = true;
    const bool loaded = snapshot_.Load(database_);
    run();
    return loaded;
}

void RecordSearch::Stop() {
    started_ = false;
    snapshot_.Clear();
    std::vector<long long>().swap(results_);
}

void RecordSearch::SetNeedle(const Text& needle) {
    needle_ = needle;
    if (started_) {
        run();
    }
}

void RecordSearch::RecordsChanged() {
    if (!started_) {
        return;
    }
    snapshot_.Load(database_);
    run();
}

std::optional<FoundRecord> RecordSearch::Row(std::size_t index) {
    if (index >= results_.size()) {
        return std::nullopt;
    }
    std::optional<FoundRecord> row;
    const long long number = results_[index];
    database_.ReadRecords(number, number,
                          [&row](long long, const Text& extension, const Text& annotation) {
                              row = FoundRecord{extension, FirstLine(annotation)};
                          });
    return row;
}

void RecordSearch::run() {
    results_ = snapshot_.Find(needle_);
    if (onResultsChanged) {
        onResultsChanged();
    }
}

}  // namespace kavrun
