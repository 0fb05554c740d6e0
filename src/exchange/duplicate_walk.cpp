#include "exchange/duplicate_walk.h"

#include <algorithm>
#include <functional>

namespace kavrun {

KeyList::KeyList(const std::vector<Text>& keys) {
    for (const Text& key : keys) {
        add(key);
    }
}

void KeyList::reserve(std::size_t keys, std::size_t bytes) {
    ends_.reserve(keys);
    bytes_.reserve(bytes);
}

void KeyList::add(std::string_view key) {
    bytes_.append(key);
    ends_.push_back(bytes_.size());
}

namespace {

constexpr std::uint32_t kNoGroup = UINT32_MAX;

// The entries grouped by key: an open-addressing table from a key to its
// group, and each group's entries in ascending order. A slot keeps its key's
// hash beside the group, so a probe that meets another key rarely has to
// fetch that key's bytes to tell.
class EntryGroups {
  public:
    explicit EntryGroups(const KeyList& keys) : keys_(keys) {
        std::size_t capacity = 16;
        while (capacity < keys.size() * 2) {
            capacity *= 2;
        }
        slots_.assign(capacity, Slot{0, kNoGroup});
        std::vector<std::uint32_t> groupOfEntry(keys.size());
        for (std::size_t j = 0; j < keys.size(); ++j) {
            Slot& slot = slotOf(keys[j]);
            if (slot.group == kNoGroup) {
                slot.group = static_cast<std::uint32_t>(firstEntry_.size());
                firstEntry_.push_back(static_cast<std::uint32_t>(j));
            }
            groupOfEntry[j] = slot.group;
        }
        // Counting sort of the entries by group keeps each group ascending.
        begin_.assign(firstEntry_.size() + 1, 0);
        for (const std::uint32_t group : groupOfEntry) {
            ++begin_[group + 1];
        }
        for (std::size_t g = 1; g < begin_.size(); ++g) {
            begin_[g] += begin_[g - 1];
        }
        end_.assign(begin_.begin(), begin_.end() - 1);
        members_.resize(keys.size());
        for (std::size_t j = 0; j < keys.size(); ++j) {
            members_[end_[groupOfEntry[j]]++] = static_cast<std::uint32_t>(j);
        }
    }

    std::uint32_t find(std::string_view key) const { return slots_[probe(key).index].group; }

    // The entries of a group still pending, in ascending order.
    std::uint32_t* begin(std::uint32_t group) { return members_.data() + begin_[group]; }
    std::uint32_t* end(std::uint32_t group) { return members_.data() + end_[group]; }
    // Drops the removed entries from a group.
    void compact(std::uint32_t group, const std::vector<bool>& removed) {
        std::uint32_t* kept = std::remove_if(begin(group), end(group),
                                             [&removed](std::uint32_t j) { return removed[j]; });
        end_[group] = static_cast<std::uint32_t>(kept - members_.data());
    }

  private:
    struct Slot {
        std::uint32_t tag;  // the high half of the key's hash
        std::uint32_t group;
    };

    struct Probe {
        std::size_t index;
        std::uint32_t tag;
    };

    // The slot of the key's group, or the free slot where it would go.
    Probe probe(std::string_view key) const {
        const std::size_t hash = std::hash<std::string_view>()(key);
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        std::size_t slot = hash & (slots_.size() - 1);
        while (slots_[slot].group != kNoGroup &&
               (slots_[slot].tag != tag || keys_[firstEntry_[slots_[slot].group]] != key)) {
            slot = (slot + 1) & (slots_.size() - 1);
        }
        return {slot, tag};
    }

    Slot& slotOf(std::string_view key) {
        const Probe found = probe(key);
        slots_[found.index].tag = found.tag;
        return slots_[found.index];
    }

    const KeyList& keys_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> firstEntry_;
    std::vector<std::uint32_t> begin_;
    std::vector<std::uint32_t> end_;
    std::vector<std::uint32_t> members_;
};

}  // namespace

bool WalkDuplicates(
    const KeyList& storedKeys, const KeyList& entryKeys,
    const std::function<DuplicateAction(std::size_t record, std::size_t entry)>& visit,
    std::vector<bool>& removed) {
    removed.assign(entryKeys.size(), false);
    EntryGroups groups(entryKeys);
    for (std::size_t i = 0; i < storedKeys.size(); ++i) {
        const std::uint32_t group = groups.find(storedKeys[i]);
        if (group == kNoGroup) {
            continue;
        }
        std::uint32_t* const first = groups.begin(group);
        bool anyRemoved = false;
        for (std::uint32_t* member = groups.end(group); member-- != first;) {
            const DuplicateAction action = visit(i, *member);
            if (action == DuplicateAction::Stop) {
                return false;
            }
            if (action == DuplicateAction::RemoveEntry) {
                removed[*member] = true;
                anyRemoved = true;
            }
        }
        if (anyRemoved) {
            groups.compact(group, removed);
        }
    }
    return true;
}

}  // namespace kavrun
