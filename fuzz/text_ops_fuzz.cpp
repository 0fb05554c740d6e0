// The text operations on GBK byte strings held against plain references
// written from their definitions.

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/text.h"

namespace kavrun::fuzz {
namespace {

// Holds one fuzz case. t is the text under test. s serves as the needle, separator or replacement.
// a and b serve as positions and counts. detail is the message attached to every failed check.
struct Case {
    Text t;
    Text s;
    long long a = 0;
    long long b = 0;
    std::string detail;
};

// A lead byte with a byte after it counts as a two-byte character; a lone lead byte at the end
// counts as one byte. i must be below t.size().
std::size_t Step(std::string_view t, std::size_t i) {
    return (text::isLeadByte(t[i]) && i + 1 < t.size()) ? 2 : 1;
}

// Upper-cases ASCII letters only, so 'q' becomes 'Q' and bytes such as 0xE1 stay unchanged.
char Fold(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Positions are 1-based. A start below 1 reads as 1, and the result is -1 when nothing matches. An
// empty s matches at the first candidate, so t "ab" with start 0 gives 1.
long long ReferenceFind(std::string_view t, std::string_view s, long long start, bool ignoreCase) {
    const long long from = start < 1 ? 1 : start;
    if (from > static_cast<long long>(t.size())) {
        return -1;
    }
    // Candidates are stepped by character from the start, so a start on a trail byte begins there.
    for (auto i = static_cast<std::size_t>(from - 1); i < t.size(); i += Step(t, i)) {
        // Too few bytes remain for s at this candidate; since steps are 1 or 2 bytes, later
        // candidates are skipped the same way.
        if (t.size() - i < s.size()) {
            continue;
        }
        // Only ASCII letters fold: a double-byte character of t is compared
        // as it is, also when its trail byte has a letter's value.
        bool equal = true;
        // k advances by t's characters, so s is compared one character of t at a time.
        for (std::size_t k = 0; k < s.size() && equal; k += Step(t, i + k)) {
            if (Step(t, i + k) == 2) {
                // When s ends right after a lead byte, only that lead byte has to match.
                equal = t[i + k] == s[k] && (k + 1 == s.size() || t[i + k + 1] == s[k + 1]);
            } else {
                equal = ignoreCase ? Fold(t[i + k]) == Fold(s[k]) : t[i + k] == s[k];
            }
        }
        if (equal) {
            return static_cast<long long>(i) + 1;
        }
    }
    return -1;
}

// Checks left, right and middle with 1-based starts and counts clipped to the length. For t
// "hello", a 2 and b 10, this gives "he", "lo" and substr(1, 5) = "ello".
void CheckCuts(const Case& c) {
    const auto length = static_cast<long long>(c.t.size());
    const auto take = [&](long long n) { return static_cast<std::size_t>(std::min(n, length)); };
    KAVRUN_FUZZ_CHECK(text::left(c.t, c.a) == (c.a <= 0 ? Text() : c.t.substr(0, take(c.a))),
                      c.detail);
    KAVRUN_FUZZ_CHECK(
        text::right(c.t, c.a) == (c.a <= 0 ? Text() : c.t.substr(c.t.size() - take(c.a))),
        c.detail);
    // Middle is empty for a non-positive count or a start outside 1..length.
    const bool middleEmpty = c.b <= 0 || c.a < 1 || c.a > length;
    KAVRUN_FUZZ_CHECK(
        text::middle(c.t, c.a, c.b) ==
            (middleEmpty ? Text() : c.t.substr(static_cast<std::size_t>(c.a - 1), take(c.b))),
        c.detail);
    // For any split point k in 0..length, left k plus right length-k rebuilds t.
    const long long k = std::clamp(c.a, 0LL, length);
    KAVRUN_FUZZ_CHECK(text::left(c.t, k) + text::right(c.t, length - k) == c.t, c.detail);

    // at is a-1 clipped into 0..length, and removed is b clipped to what lies after at. For t
    // "hello", a 2, b 2 and s "XY", this gives "h" + "XY" + "lo".
    const std::size_t at = c.a < 1 ? 0 : take(c.a - 1);
    const std::size_t removed = c.b <= 0 ? 0
                                         : static_cast<std::size_t>(std::min<long long>(
                                               c.b, length - static_cast<long long>(at)));
    KAVRUN_FUZZ_CHECK(
        text::replaceAt(c.t, c.a, c.b, c.s) == c.t.substr(0, at) + c.s + c.t.substr(at + removed),
        c.detail);
    // The text stops at the first NUL byte; with no NUL, find gives npos and substr keeps the
    // whole text.
    KAVRUN_FUZZ_CHECK(text::bytesToText(c.t) == c.t.substr(0, c.t.find('\0')), c.detail);
}

void CheckFind(const Case& c) {
    for (const bool ignoreCase : {false, true}) {
        KAVRUN_FUZZ_CHECK(
            text::find(c.t, c.s, c.a, ignoreCase) == ReferenceFind(c.t, c.s, c.a, ignoreCase),
            c.detail + " ignoreCase " + std::to_string(ignoreCase));
    }
}

// Upper and lower keep the length and change only ASCII letters that start a character.
void CheckCase(const Case& c) {
    const Text upper = text::upper(c.t);
    const Text lower = text::lower(c.t);
    KAVRUN_FUZZ_CHECK(upper.size() == c.t.size() && lower.size() == c.t.size(), c.detail);
    for (std::size_t i = 0; i < c.t.size(); i += Step(c.t, i)) {
        const char byte = c.t[i];
        const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
        KAVRUN_FUZZ_CHECK(upper[i] == (letter ? Fold(byte) : byte), c.detail);
        KAVRUN_FUZZ_CHECK(lower[i] == (letter ? static_cast<char>(Fold(byte) - 'A' + 'a') : byte),
                          c.detail);
        // The trail byte stays as it is even when its value is an ASCII letter.
        if (Step(c.t, i) == 2) {
            // The trail byte of a double-byte character is never a letter.
            KAVRUN_FUZZ_CHECK(upper[i + 1] == c.t[i + 1] && lower[i + 1] == c.t[i + 1], c.detail);
        }
    }
}

// An empty separator is skipped. An empty text gives no pieces. Otherwise no piece contains s, and
// joining the pieces with s gives t, or t without one trailing separator.
void CheckSplit(const Case& c) {
    if (c.s.empty()) {
        return;
    }
    const std::vector<Text> pieces = text::split(c.t, c.s);
    if (c.t.empty()) {
        KAVRUN_FUZZ_CHECK(pieces.empty(), c.detail);
        return;
    }
    Text joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            joined += c.s;
        }
        joined += pieces[i];
        KAVRUN_FUZZ_CHECK(text::find(pieces[i], c.s) == -1, c.detail);
    }
    // Only a trailing separator leaves no piece behind it.
    KAVRUN_FUZZ_CHECK(joined == c.t || joined + c.s == c.t, c.detail);
}

// The leading decimal number of an ASCII text, read by the C library.
double ReferenceNumber(const std::string& t) {
    std::size_t i = 0;
    // Only spaces and tabs are skipped, not other whitespace.
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) {
        ++i;
    }
    const std::size_t begin = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        ++i;
    }
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            ++i;
        }
        return i > from;
    };
    // The mantissa needs a digit before or after the point, so ".", "+" or "-." alone read as 0.
    bool any = digits();
    if (i < t.size() && t[i] == '.') {
        ++i;
        any = digits() || any;
    }
    if (!any) {
        return 0.0;
    }
    // The exponent counts only if digits follow it, so "1e+" reads as 1.
    const std::size_t mantissaEnd = i;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            ++i;
        }
        if (!digits()) {
            i = mantissaEnd;
        }
    }
    // strtod gets only the prefix checked above, so forms it would also take, such as hex or
    // "inf", are never read. For "  -1.5e+2x", it gets "-1.5e+2", which gives -150.
    return std::strtod(t.substr(begin, i - begin).c_str(), nullptr);
}

// Accepts bytes 0x20 to 0x7E only; any control byte or byte above 0x7E rejects the text.
bool IsPrintableAscii(std::string_view t) {
    for (const char c : t) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

// Some characters in their full-width GBK forms (0xA3 0xA1.., the blank 0xA1 0xA1).
Text FullWidth(std::string_view t, long long pattern) {
    Text out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto c = static_cast<unsigned char>(t[i]);
        // Bit i % 16 of pattern chooses which bytes convert, so the choice repeats every 16 bytes.
        if (((pattern >> (i % 16)) & 1) == 0) {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out += "\xA1\xA1";
        } else {
            out.push_back('\xA3');
            // Printable bytes from 0x21 shift into the 0xA3 row: '!' becomes 0xA3 0xA1 and '0'
            // becomes 0xA3 0xB0.
            out.push_back(static_cast<char>(0xA1 + (c - 0x21)));
        }
    }
    return out;
}

// toNumber never gives NaN, and toInteger is its truncation. Past about 9.2e18, near 2^63, it
// saturates at LLONG_MAX or LLONG_MIN instead.
void CheckNumbers(const Case& c) {
    const double value = text::toNumber(c.t);
    KAVRUN_FUZZ_CHECK(!std::isnan(value), c.detail);
    const double truncated = std::trunc(value);
    const long long integer = text::toInteger(c.t);
    if (std::fabs(truncated) < 9.2e18) {
        KAVRUN_FUZZ_CHECK(integer == static_cast<long long>(truncated), c.detail);
    } else {
        KAVRUN_FUZZ_CHECK(integer == (truncated > 0 ? LLONG_MAX : LLONG_MIN), c.detail);
    }
    if (!IsPrintableAscii(c.t)) {
        return;
    }
    const double expected = ReferenceNumber(c.t);
    // Below the normal range the C library keeps a subnormal value where
    // reading it as zero is as good.
    const bool subnormal = expected != 0.0 && std::fabs(expected) < DBL_MIN;
    KAVRUN_FUZZ_CHECK(value == expected || (subnormal && value == 0.0),
                      c.detail + " got " + std::to_string(value));
    // Full-width forms of any chosen bytes must read as the same number.
    KAVRUN_FUZZ_CHECK(text::toNumber(FullWidth(c.t, c.b)) == value, c.detail);
    // Every integer up to 2^53 in magnitude is exact in a double, so numberToText must round-trip
    // through toInteger.
    if (std::llabs(c.a) <= (1LL << 53)) {
        KAVRUN_FUZZ_CHECK(text::toInteger(text::numberToText(c.a)) == c.a, c.detail);
    }
}

}  // namespace
}  // namespace kavrun::fuzz

// Pieces: the text, a second text, two numbers from two bytes each.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavrun::fuzz;
    const std::vector<std::string> pieces = Pieces(data, size);
    Case c;
    c.t = pieces[0];
    // A missing piece reads as an empty text or as the number 0.
    c.s = pieces.size() > 1 ? pieces[1] : std::string();
    c.a = pieces.size() > 2 ? SmallNumber(pieces[2]) : 0;
    c.b = pieces.size() > 3 ? SmallNumber(pieces[3]) : 0;
    c.detail = "t " + Hex(c.t) + "\ns " + Hex(c.s) + "\na " + std::to_string(c.a) + " b " +
               std::to_string(c.b);
    CheckCuts(c);
    CheckFind(c);
    CheckCase(c);
    CheckSplit(c);
    CheckNumbers(c);
    return 0;
}
