#pragma once

// Finds the pairs (stored record, pending entry) whose extensions match, in
// the order of the plain nested walk: records in ascending order, for each the
// pending entries from the last to the first. Entries are grouped by their
// key, so each record meets only its own duplicates.

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/text.h"

namespace kavrun {

enum class DuplicateAction { KeepEntry, RemoveEntry, Stop };

// `storedKeys[i]` is the key of record i + 1, `entryKeys[j]` that of entry j;
// `visit(i, j)` decides. Entries removed are set in `removed` and not visited
// again. False when the visitor stopped the walk.
bool WalkDuplicates(
    const std::vector<Text>& storedKeys, const std::vector<Text>& entryKeys,
    const std::function<DuplicateAction(std::size_t record, std::size_t entry)>& visit,
    std::vector<bool>& removed);

}  // namespace kavrun
