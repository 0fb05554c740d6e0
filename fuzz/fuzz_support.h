#pragma once

// What every fuzz target shares: a check that stops the run with a message in
// every build (assert() is gone in release builds), the splitting of one
// input into several texts, and the GBK character boundary test.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace kavrun::fuzz {

[[noreturn]] inline void Fail(const char* condition, const char* file, int line,
                              const std::string& detail) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n%s\n", file, line, condition, detail.c_str());
    std::abort();
}

// A text's bytes in hexadecimal, for messages.
inline std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0F]);
        out.push_back(' ');
    }
    return out;
}

// The pieces of an input between unit separators (0x1F), which lets a seed
// file be written by hand; there is always at least one piece.
inline std::vector<std::string> Pieces(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = input.find('\x1F', start);
        pieces.emplace_back(input.substr(start, end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

// A small signed number from a piece's first bytes (0 when it is empty): a
// position or count near the ends of a text is where the cases are.
inline long long SmallNumber(std::string_view piece) {
    if (piece.empty()) {
        return 0;
    }
    const auto first = static_cast<signed char>(piece[0]);
    if (piece.size() == 1) {
        return first;
    }
    const auto second = static_cast<unsigned char>(piece[1]);
    return static_cast<long long>(first) * 256 + second;
}

// True when the scan, stepping one GBK character at a time, ends exactly at
// the end: no lead byte waits for a trail byte that the text after it would
// give it.
inline bool EndsOnCharacterBoundary(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size()) {
        i += text::isLeadByte(field[i]) ? 2 : 1;
    }
    return i == field.size();
}

}  // namespace kavrun::fuzz

#define KAVRUN_FUZZ_CHECK(condition, detail)                                \
    do {                                                                    \
        if (!(condition)) {                                                 \
            ::kavrun::fuzz::Fail(#condition, __FILE__, __LINE__, (detail)); \
        }                                                                   \
    } while (false)
