#include "exchange/duplicate_walk.h"

#include <algorithm>
#include <unordered_map>

namespace kavrun {

bool WalkDuplicates(
    const std::vector<Text>& storedKeys, const std::vector<Text>& entryKeys,
    const std::function<DuplicateAction(std::size_t record, std::size_t entry)>& visit,
    std::vector<bool>& removed) {
    removed.assign(entryKeys.size(), false);
    // The pending entries of each key, in ascending order.
    std::unordered_map<std::string_view, std::vector<std::size_t>> pending;
    for (std::size_t j = 0; j < entryKeys.size(); ++j) {
        pending[entryKeys[j]].push_back(j);
    }
    for (std::size_t i = 0; i < storedKeys.size(); ++i) {
        const auto found = pending.find(storedKeys[i]);
        if (found == pending.end()) {
            continue;
        }
        std::vector<std::size_t>& group = found->second;
        bool anyRemoved = false;
        for (std::size_t k = group.size(); k-- > 0;) {
            const DuplicateAction action = visit(i, group[k]);
            if (action == DuplicateAction::Stop) {
                return false;
            }
            if (action == DuplicateAction::RemoveEntry) {
                removed[group[k]] = true;
                anyRemoved = true;
            }
        }
        if (anyRemoved) {
            std::erase_if(group, [&removed](std::size_t j) { return removed[j]; });
        }
    }
    return true;
}

}  // namespace kavrun
