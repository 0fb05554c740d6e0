#pragma once

// Finds the pairs (stored record, pending entry) whose extensions match, in
// the order of the plain nested walk: records in ascending order, for each the
// pending entries from the last to the first. Entries are grouped by their
// key, so each record meets only its own duplicates.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace kavrun {

enum class DuplicateAction { KeepEntry, RemoveEntry, Stop };

// Many short keys in one buffer: far smaller than a string each.
class KeyList {
  public:
    KeyList() = default;
    explicit KeyList(const std::vector<Text>& keys);

    void reserve(std::size_t keys, std::size_t bytes);
    void add(std::string_view key);
    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(begin, ends_[i] - begin);
    }

  private:
    std::string bytes_;
    std::vector<std::size_t> ends_;
};

// `storedKeys[i]` is the key of record i + 1, `entryKeys[j]` that of entry j;
// `visit(i, j)` decides. Entries removed are set in `removed` and not visited
// again. False when the visitor stopped the walk.
bool WalkDuplicates(
    const KeyList& storedKeys, const KeyList& entryKeys,
    const std::function<DuplicateAction(std::size_t record, std::size_t entry)>& visit,
    std::vector<bool>& removed);

}  // namespace kavrun
