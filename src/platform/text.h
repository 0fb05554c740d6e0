#pragma once

// Text operations on GBK byte strings. Every text inside the program is a
// std::string of GBK bytes; lengths and positions count bytes and positions
// start at 1. The operations marked "character-aware" step over a double-byte
// character (a byte of 0x80 or above and the byte after it) as one unit.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kavrun {

using Text = std::string;

namespace text {

inline bool isLeadByte(unsigned char byte) {
    return byte >= 0x80;
}
inline bool isLeadByte(char byte) {
    return isLeadByte(static_cast<unsigned char>(byte));
}

// Bytes taken by the character that starts at `index` (1 or 2; 1 for a lead
// byte at the very end).
inline std::size_t characterSize(std::string_view t, std::size_t index) {
    return (isLeadByte(t[index]) && index + 1 < t.size()) ? 2 : 1;
}

inline long long length(std::string_view t) {
    return static_cast<long long>(t.size());
}

Text left(std::string_view t, long long n);
Text right(std::string_view t, long long n);
Text middle(std::string_view t, long long start, long long n);

// Position of the first occurrence of `s` at or after `start`, or -1.
// Character-aware; `ignoreCase` folds ASCII letters only.
long long find(std::string_view t, std::string_view s, long long start = 1,
               bool ignoreCase = false);

Text replaceAt(std::string_view t, long long start, long long n, std::string_view replacement);

// ASCII letters changed; the trail byte of a double-byte character never is.
Text upper(std::string_view t);
Text lower(std::string_view t);

// Pieces between separators: empty pieces before a leading separator and
// between adjacent ones, none after a trailing one, none for an empty text.
// Character-aware; a lead byte at the very end stops the scan.
std::vector<Text> split(std::string_view t, std::string_view separator);
// The same pieces as views into `t`.
std::vector<std::string_view> splitViews(std::string_view t, std::string_view separator);

// Leading decimal number after full-width forms are turned into ASCII; 0 when
// there is none.
double toNumber(std::string_view t);
// The same number with its fraction dropped toward zero, clamped to the range.
long long toInteger(std::string_view t);

Text numberToText(long long i);

// The bytes up to the first zero byte.
Text bytesToText(std::string_view bytes);

}  // namespace text
}  // namespace kavrun
