/*
 * Reference versions of the duplicate walk and of the whole import, written as plain nested loops
 * over lists. NestedWalk takes only the index pairs that compare equal and reports every visit in
 * order. ReferenceImport applies a duplicate policy, asks manual questions through a callback, and
 * produces the surviving records and the count of entries added.
 */
#pragma once

// The duplicate walk as first described, kept as the reference that the
// grouped walk must match in order (tests) and beat in time (benchmarks):
// every stored record against every pending entry, entries from the last to
// the first.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "exchange/duplicate_walk.h"
#include "exchange/import_records.h"
#include "platform/seams.h"
#include "store/extension_database.h"

namespace kavrun::testing {

// The result is the sequence of (stored index, entry index) visits. For stored {a} and entries {a,
// b, a}, it is (0, 2) and then (0, 0).
inline std::vector<std::pair<std::size_t, std::size_t>> NestedWalk(
    const std::vector<Text>& stored, const std::vector<Text>& entries,
    const std::function<DuplicateAction(std::size_t, std::size_t)>& visit) {
    std::vector<std::pair<std::size_t, std::size_t>> visits;
    std::vector<std::size_t> pending(entries.size());
    for (std::size_t j = 0; j < pending.size(); ++j) {
        pending[j] = j;
    }
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Counting down means that erasing `pending[k]` shifts only entries already passed, so no
        // pending entry is skipped.
        for (std::size_t k = pending.size(); k-- > 0;) {
            if (entries[pending[k]] != stored[i]) {
                continue;
            }
            visits.emplace_back(i, pending[k]);
            if (visit(i, pending[k]) == DuplicateAction::RemoveEntry) {
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
    }
    return visits;
}

// The whole import as first described, on plain lists, with records matched
// by their index key and records marked before the import passed over.
struct ModelRecord {
    Text extension;
    Text annotation;
    bool marked = false;
};

struct ModelQuestion {
    Text storedExtension;  // lower-cased, as the question shows it
    Text importedAnnotation;
    Text storedAnnotation;
};

struct ModelOutcome {
    std::vector<ModelRecord> records;  // after the purge; as before when stopped
    std::vector<ModelQuestion> questions;
    long long added = 0;
    bool stopped = false;
};

inline ModelOutcome ReferenceImport(
    const std::vector<ModelRecord>& stored, const std::vector<std::pair<Text, Text>>& entries,
    DuplicatePolicy policy, const std::function<MessageAnswer(const ModelQuestion&)>& answer) {
    ModelOutcome outcome;
    std::vector<std::pair<Text, Text>> pending = entries;
    // Marks the stored records that the import replaces; they are dropped in the purge below.
    std::vector<bool> marks(stored.size(), false);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i].marked) {
            continue;
        }
        // Keys are compared after NormaliseKey, and the question shows the stored extension
        // lower-cased.
        const Text key = NormaliseKey(stored[i].extension);
        for (std::size_t j = pending.size(); j-- > 0;) {
            if (NormaliseKey(pending[j].first) != key) {
                continue;
            }
            bool remove = false;
            switch (policy) {
                case DuplicatePolicy::Keep:
                    remove = true;
                    break;
                case DuplicatePolicy::Overwrite:
                    marks[i] = true;
                    break;
                case DuplicatePolicy::Auto:
                    // Auto keeps the stored record when its annotation is at least as long. For
                    // stored "abc" against imported "ab", the entry is dropped; against "abcd",
                    // the stored record is marked.
                    remove = stored[i].annotation.size() >= pending[j].second.size();
                    // A mark, once set by an earlier entry, stays even if a later entry is
                    // dropped.
                    marks[i] = marks[i] || !remove;
                    break;
                case DuplicatePolicy::Manual: {
                    const ModelQuestion question{text::lower(stored[i].extension),
                                                 pending[j].second, stored[i].annotation};
                    outcome.questions.push_back(question);
                    const MessageAnswer given = answer(question);
                    // A stop discards all the work so far: the records come back as given, with
                    // the questions asked up to that point.
                    if (given == MessageAnswer::Cancel) {
                        outcome.records = stored;
                        outcome.stopped = true;
                        return outcome;
                    }
                    // Yes keeps the stored record. Any answer other than Yes or Cancel keeps the
                    // entry and marks the stored record.
                    remove = given == MessageAnswer::Yes;
                    marks[i] = marks[i] || !remove;
                    break;
                }
            }
            if (remove) {
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(j));
            }
        }
    }
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Records marked before the import never matched anything above, and they are left out
        // here as well.
        if (!stored[i].marked && !marks[i]) {
            outcome.records.push_back(stored[i]);
        }
    }
    // Surviving entries follow the kept records, in their original order.
    for (const auto& [extension, annotation] : pending) {
        outcome.records.push_back({extension, annotation, false});
    }
    outcome.added = static_cast<long long>(pending.size());
    return outcome;
}

}  // namespace kavrun::testing
