/*
 * Implements the GBK text operations on byte strings with 1-based byte positions. Searching,
 * splitting and case changes step by characterSize, so a trail byte is never taken as a character
 * start, while left, right, middle and replaceAt count plain bytes. Number parsing maps full-width
 * forms to ASCII, reads the leading decimal by hand and hands that span to from_chars, with
 * isUnderflow choosing zero or infinity when it does not fit a double.
 */
#include "platform/text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace kavrun::text {

namespace {

// Upper-cases a to z only; every other byte, including any byte of 0x80 or above, comes back
// unchanged.
char foldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool matchesAt(std::string_view t, std::size_t at, std::string_view s, bool ignoreCase) {
    // Requires at <= t.size(): the unsigned subtraction would otherwise wrap and let the
    // comparisons read past the end.
    if (t.size() - at < s.size()) {
        return false;
    }
    if (!ignoreCase) {
        return t.compare(at, s.size(), s) == 0;
    }
    // Only single-byte characters are folded: a double-byte character's trail
    // byte may have a letter's value, and changing it makes another character.
    for (std::size_t k = 0; k < s.size(); k += characterSize(s, k)) {
        // Sizes come from s and t is compared at the same offsets; "ab" matches "AB", a
        // double-byte pair only exactly.
        if (characterSize(s, k) == 2) {
            if (t[at + k] != s[k] || t[at + k + 1] != s[k + 1]) {
                return false;
            }
        } else if (foldAscii(t[at + k]) != foldAscii(s[k])) {
            return false;
        }
    }
    return true;
}

template <typename ChangeLetter>
Text changeCase(std::string_view t, ChangeLetter change) {
    Text result(t);
    // Stepping by characterSize hands only single bytes and lead bytes to change, which alter
    // ASCII letters alone.
    for (std::size_t i = 0; i < result.size(); i += characterSize(result, i)) {
        result[i] = change(result[i]);
    }
    return result;
}

// Full-width GBK forms of the printable ASCII characters (0xA3 0xA1 to
// 0xA3 0xFE) and the full-width blank (0xA1 0xA1) become ASCII.
std::string halfWidth(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        const std::size_t size = characterSize(t, i);
        if (size == 2) {
            const auto lead = static_cast<unsigned char>(t[i]);
            const auto trail = static_cast<unsigned char>(t[i + 1]);
            if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
                // Offsets are kept: trail 0xB0 gives 0x21 + 0x0F = 0x30, the digit 0.
                out.push_back(static_cast<char>(0x21 + (trail - 0xA1)));
            } else if (lead == 0xA1 && trail == 0xA1) {
                out.push_back(' ');
            } else {
                out.append(t.substr(i, 2));
            }
        } else {
            out.push_back(t[i]);
        }
        i += size;
    }
    return out;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// For a decimal number too large or too small for a double: true when it is
// too small, that is its exponent is negative or its integer part is zero.
// For a number too large or too small for a double: whether it is too small.
// Decided by its size (the decimal place of its first significant digit plus
// its exponent), not by its spelling: "0.5e400" is too large.
bool isUnderflow(std::string_view number) {
    if (!number.empty() && (number.front() == '-' || number.front() == '+')) {
        number.remove_prefix(1);
    }
    const std::size_t exponentAt = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, exponentAt);
    long long exponent = 0;
    if (exponentAt != std::string_view::npos) {
        std::string_view digits = number.substr(exponentAt + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            digits.remove_prefix(1);
        }
        // Capped at 2^40 so a long digit run cannot overflow; at that size its sign alone decides.
        constexpr long long kSaturated = 1LL << 40;
        for (const char digit : digits) {
            exponent = std::min(exponent * 10 + (digit - '0'), kSaturated);
        }
        exponent = negative ? -exponent : exponent;
    }
    const std::size_t point = mantissa.find('.');
    const std::string_view integerPart = mantissa.substr(0, point);
    const std::size_t firstSignificant = integerPart.find_first_not_of('0');
    long long place = 0;
    if (firstSignificant != std::string_view::npos) {
        // "00123" has its first non-zero digit at index 2 of 5, so place 2.
        place = static_cast<long long>(integerPart.size() - firstSignificant) - 1;
    } else {
        const std::string_view fraction =
            point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
        // With no non-zero integer digit the first non-zero fraction digit sets the place: "0.005"
        // gives -3.
        place = -static_cast<long long>(fraction.find_first_not_of('0')) - 1;
    }
    // "0.5e400" gives -1 + 400 = 399, too large; "5e-400" gives 0 - 400, too small.
    return place + exponent < 0;
}

}  // namespace

Text left(std::string_view t, long long n) {
    // n of 0 or less gives empty; n past the end gives everything.
    if (n <= 0) {
        return {};
    }
    return Text(t.substr(0, static_cast<std::size_t>(std::min<long long>(n, length(t)))));
}

Text right(std::string_view t, long long n) {
    if (n <= 0) {
        return {};
    }
    // The last min(n, length) bytes: right("abc", 5) is "abc".
    const long long take = std::min<long long>(n, length(t));
    return Text(t.substr(t.size() - static_cast<std::size_t>(take)));
}

Text middle(std::string_view t, long long start, long long n) {
    // start is 1-based and must lie inside the text; middle("abcdef", 2, 3) is "bcd".
    if (n <= 0 || start < 1 || start > length(t)) {
        return {};
    }
    const auto from = static_cast<std::size_t>(start - 1);
    return Text(t.substr(from, static_cast<std::size_t>(std::min<long long>(n, length(t)))));
}

long long find(std::string_view t, std::string_view s, long long start, bool ignoreCase) {
    // A start below 1 searches from the first byte; a start past the end, as for any empty t,
    // gives -1.
    if (start < 1) {
        start = 1;
    }
    if (start > length(t)) {
        return -1;
    }
    auto i = static_cast<std::size_t>(start - 1);
    if (!ignoreCase && !s.empty()) {
        // The common case in one tight loop: every exchange text is read so.
        const char first = s.front();
        // Stops when fewer than s.size() bytes remain; stepping by characterSize keeps a match off
        // trail bytes.
        while (t.size() - i >= s.size()) {
            const char byte = t[i];
            if (byte == first && t.compare(i, s.size(), s) == 0) {
                return static_cast<long long>(i) + 1;
            }
            i += characterSize(t, i);
        }
        return -1;
    }
    // Folding or an empty s; an empty s matches at once, so start is returned.
    for (; i < t.size(); i += characterSize(t, i)) {
        if (matchesAt(t, i, s, ignoreCase)) {
            return static_cast<long long>(i) + 1;
        }
    }
    return -1;
}

Text replaceAt(std::string_view t, long long start, long long n, std::string_view replacement) {
    // Position and count are clamped: replaceAt("abcdef", 3, 2, "XY") removes "cd", giving
    // "abXYef"; a start past the end appends.
    const std::size_t at =
        start < 1 ? 0 : static_cast<std::size_t>(std::min<long long>(start - 1, length(t)));
    const std::size_t removed =
        n <= 0 ? 0 : static_cast<std::size_t>(std::min<long long>(n, length(t) - at));
    Text result;
    result.reserve(t.size() - removed + replacement.size());
    result.append(t.substr(0, at)).append(replacement).append(t.substr(at + removed));
    return result;
}

Text upper(std::string_view t) {
    return changeCase(t, foldAscii);
}

Text lower(std::string_view t) {
    return changeCase(t, [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
}

std::vector<std::string_view> splitViews(std::string_view t, std::string_view separator) {
    std::vector<std::string_view> pieces;
    if (t.empty()) {
        return pieces;
    }
    if (separator.empty()) {
        pieces.push_back(t);
        return pieces;
    }
    const char first = separator.front();
    std::size_t pieceStart = 0;
    std::size_t i = 0;
    while (t.size() - i >= separator.size()) {
        const char byte = t[i];
        // After a match the scan resumes past the separator, so "a,,b" gives "a", "" and "b".
        if (byte == first && t.compare(i, separator.size(), separator) == 0) {
            pieces.push_back(t.substr(pieceStart, i - pieceStart));
            i += separator.size();
            pieceStart = i;
            continue;
        }
        if (isLeadByte(byte)) {
            // A lead byte with nothing after it ends the scan; it stays in the last piece.
            if (i + 1 >= t.size()) {
                break;
            }
            i += 2;
        } else {
            i += 1;
        }
    }
    // A separator at the very end leaves pieceStart at the size, so "a," gives only "a".
    if (pieceStart < t.size()) {
        pieces.push_back(t.substr(pieceStart));
    }
    return pieces;
}

std::vector<Text> split(std::string_view t, std::string_view separator) {
    const std::vector<std::string_view> views = splitViews(t, separator);
    return std::vector<Text>(views.begin(), views.end());
}

double toNumber(std::string_view t) {
    const std::string s = halfWidth(t);
    std::size_t i = 0;
    // Only ASCII blanks and tabs are skipped, after halfWidth has turned a full-width blank into
    // one.
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) {
        ++i;
    }
    const std::size_t begin = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    const std::size_t digitsStart = i;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
    }
    bool anyDigit = i > digitsStart;
    if (i < s.size() && s[i] == '.') {
        const std::size_t fractionStart = ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
        }
        anyDigit = anyDigit || i > fractionStart;
    }
    // A sign or point with no digit, as in "-.", is no number.
    if (!anyDigit) {
        return 0.0;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            ++j;
        }
        // The exponent is taken only with a digit after it: "1e+" reads as 1.
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j])) {
                ++j;
            }
            i = j;
        }
    }
    std::size_t from = begin;
    if (s[from] == '+') {
        ++from;  // from_chars takes no plus sign
    }
    double value = 0.0;
    const std::string_view number(s.data() + from, i - from);
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec ==
        std::errc::result_out_of_range) {
        // from_chars leaves the value alone when it does not fit a double
        value = isUnderflow(number) ? 0.0 : std::numeric_limits<double>::infinity();
        // isUnderflow judged the magnitude, so the sign is put back; a negative underflow becomes
        // -0.0.
        if (s[begin] == '-') {
            value = -value;
        }
    }
    return value;
}

long long toInteger(std::string_view t) {
    const double value = std::trunc(toNumber(t));
    constexpr auto kMax = static_cast<double>(std::numeric_limits<long long>::max());
    // kMax rounds to 2^63 as a double, so this catches every value the cast cannot hold; "-3.9"
    // gives -3.
    if (value >= kMax) {
        return std::numeric_limits<long long>::max();
    }
    if (value <= -kMax) {
        return std::numeric_limits<long long>::min();
    }
    return static_cast<long long>(value);
}

Text numberToText(long long i) {
    return std::to_string(i);
}

Text bytesToText(std::string_view bytes) {
    // Without a zero byte find gives npos, and substr then keeps the whole text.
    const std::size_t end = bytes.find('\0');
    return Text(bytes.substr(0, end));
}

}  // namespace kavrun::text
