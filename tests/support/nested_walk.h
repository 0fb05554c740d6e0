#pragma once

// The duplicate walk as first described, kept as the reference that the
// grouped walk must match in order (tests) and beat in time (benchmarks):
// every stored record against every pending entry, entries from the last to
// the first.

#include <functional>
#include <utility>
#include <vector>

#include "exchange/duplicate_walk.h"

namespace kavrun::testing {

inline std::vector<std::pair<std::size_t, std::size_t>> NestedWalk(
    const std::vector<Text>& stored, const std::vector<Text>& entries,
    const std::function<DuplicateAction(std::size_t, std::size_t)>& visit) {
    std::vector<std::pair<std::size_t, std::size_t>> visits;
    std::vector<std::size_t> pending(entries.size());
    for (std::size_t j = 0; j < pending.size(); ++j) {
        pending[j] = j;
    }
    for (std::size_t i = 0; i < stored.size(); ++i) {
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

}  // namespace kavrun::testing
