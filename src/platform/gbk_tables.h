#pragma once

// The mapping data behind the GBK conversion, built once and read-only after
// that, so a conversion carries no state from one text to the next.
//
// The scheme:
// - Every character that code page 936 maps (ICU's "GBK", 0x80 for the euro
//   sign and 0xFF included) is written with exactly code page 936's bytes.
// - Every other Unicode scalar value is written in four bytes,
//   b1 (0x81..0xFE) b2 (0x30..0x39) b3 (0x81..0xFE) b4 (0x30..0x39), which hold
//   the index (b1 - 0x81) * 12600 + (b2 - 0x30) * 1260 + (b3 - 0x81) * 10 + b4 - 0x30.
//   Outside the BMP the character is U+10000 + index - 189000, as in GB18030.
//   Inside the BMP the index is GB18030's: the characters GB18030 writes in
//   four bytes, counted in code point order from U+0080.
// - 81 characters that GB18030 writes in two bytes where code page 936 has a
//   private-use character (A8BF is U+01F9 to GB18030 and U+E7C8 to code page
//   936) take the four-byte code GB18030 gives that private-use character
//   (U+01F9 is written 8336C830, GB18030's U+E7C8). Code page 936 writes the
//   private-use character in two bytes, so that code is free: the encoding is
//   injective and every scalar value reads back as itself. (GB18030 2000 had
//   U+E7C7 at A8BC and U+1E3F at 8135F437; counting as it did gives U+1E3F
//   that code directly, so only 80 characters need the swap table.)
// - A lone surrogate is no character and is written as U+FFFD (84 31 A4 37),
//   like anything else that cannot be written. Reading, U+FFFD stands for
//   what does not decode: one for a lead byte whose next byte is no trail
//   byte (that byte is then read on its own), one for a four-byte code that
//   names no character. A four-byte code GB18030 gives a character of code
//   page 936 (8336C739, U+E76C) reads as that character, written back in its
//   two bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavrun::gbk::detail {

constexpr int kFirstLead = 0x81;
constexpr int kLastLead = 0xFE;
constexpr int kFirstTrail = 0x40;
constexpr int kLastTrail = 0xFE;
constexpr int kTrailCount = kLastTrail - kFirstTrail + 1;
constexpr std::uint32_t kFirstSupplementaryIndex = 189000;  // the index of 90 30 81 30

inline bool isLead(unsigned char b) {
    return b >= kFirstLead && b <= kLastLead;
}
inline bool isTrail(unsigned char b) {
    return b >= kFirstTrail && b <= kLastTrail && b != 0x7F;
}
inline bool isFourByteDigit(unsigned char b) {
    return b >= 0x30 && b <= 0x39;
}

struct FourByteRun {
    char16_t first;       // the first character of a run of consecutive code points
    std::uint16_t index;  // its four-byte index; the run's characters follow on
    std::uint16_t length;
};

struct SwappedCharacter {
    char16_t character;   // written in two bytes by GB18030, outside code page 936
    char16_t privateUse;  // code page 936's character at that two-byte code
};

constexpr std::size_t kDoubleByteSlots = 126 * kTrailCount;

// Code page 936 as ICU's "GBK" converter has it, written out at build time
// (gbk_table_gen.cpp): its double-byte characters by
// (lead - 0x81) * 191 + trail - 0x40, 0 where a code maps to nothing, and
// its single bytes 0x80 and 0xFF (0 for none).
struct CodePage936 {
    std::array<char16_t, kDoubleByteSlots> doubleByte;
    char16_t byte80;
    char16_t byteFF;
};
extern const CodePage936 kCodePage936;

struct Tables {
    // Code page 936's double-byte characters by (lead - 0x81) * 191 + trail - 0x40;
    // 0 where a code maps to nothing.
    std::array<char16_t, kDoubleByteSlots> doubleByte{};
    char16_t byte80 = 0;
    char16_t byteFF = 0;
    // Code page 936's code of every BMP code point: below 0x100 a single byte,
    // else lead * 256 + trail; 0 where code page 936 has none (U+0000 is byte 0).
    std::vector<std::uint16_t> codeOf;
    // GB18030's four-byte BMP characters in code point order, which is also
    // index order.
    std::vector<FourByteRun> fourByteRuns;
    // Sorted by character.
    std::vector<SwappedCharacter> swapped;
};

const Tables& tables();

// The four-byte index of a BMP character outside code page 936, or -1.
std::int32_t fourByteIndexOf(char16_t character);
// The BMP character a four-byte index below 189000 names, or 0 for none.
char16_t characterAtFourByteIndex(std::uint32_t index);

}  // namespace kavrun::gbk::detail
