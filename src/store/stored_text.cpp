#include "store/stored_text.h"

#include <algorithm>

namespace kavrun {

std::size_t StoredLength(std::string_view value, int width) {
    const std::size_t end = std::min(value.find('\0'), value.size());
    const std::size_t limit = std::min(static_cast<std::size_t>(std::max(width, 0)), end);
    // Whole characters only: one that the cut would split, or a lead byte
    // without its trail byte, is left out, so that no stored text ends in a
    // dangling lead byte (which would take the next separator of an export
    // for its trail byte). A last byte below 0x80 always ends a character,
    // so most values need no walk.
    if (limit == 0 || !text::isLeadByte(value[limit - 1])) {
        return limit;
    }
    std::size_t whole = 0;
    while (whole < limit) {
        const std::size_t size = text::isLeadByte(value[whole]) ? 2 : 1;
        if (whole + size > limit) {
            break;
        }
        whole += size;
    }
    return whole;
}

Text StoredValue(std::string_view value, int width) {
    return Text(value.substr(0, StoredLength(value, width)));
}

Text NormaliseKey(std::string_view value, int flags, int width) {
    const std::string_view stored = value.substr(0, StoredLength(value, width));
    Text key;
    key.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size();) {
        const std::size_t size = text::characterSize(stored, i);
        const bool halfWidthBlank = stored[i] == ' ';
        const bool fullWidthBlank = size == 2 && stored[i] == '\xA1' && stored[i + 1] == '\xA1';
        if ((flags & IgnoreSpaces) && (halfWidthBlank || fullWidthBlank)) {
            i += size;
            continue;
        }
        if (size == 2) {
            key.append(stored, i, 2);
        } else if ((flags & IgnoreCase) && stored[i] >= 'a' && stored[i] <= 'z') {
            key.push_back(static_cast<char>(stored[i] - 'a' + 'A'));
        } else {
            key.push_back(stored[i]);
        }
        i += size;
    }
    return key;
}

}  // namespace kavrun
