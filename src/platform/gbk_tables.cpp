/*
 * Builds the GBK lookup tables once and answers four-byte index queries from them. buildTables
 * first maps ASCII to itself in codeOf. readCodePage936 then copies the generated code page 936
 * table and inverts it into codeOf. countFourByteCharacters comes last because it reads both
 * doubleByte and codeOf. It marks which BMP points GB18030 writes in two bytes, records the
 * swapped characters, and numbers the remaining points into runs of consecutive code points.
 * fourByteIndexOf and characterAtFourByteIndex binary-search those runs, passing a swapped
 * character through its private-use partner.
 */
#include "platform/gbk_tables.h"

#include <QChar>

#include <algorithm>

namespace kavrun::gbk::detail {

namespace {

struct TwoByteCharacter {
    std::uint16_t code;
    char16_t character;
};

// GB18030's (2000) two-byte characters where code page 936 maps the code to a
// different character, a private-use one except at A2E3.
constexpr TwoByteCharacter kGb18030TwoByteDifferences[] = {
    {0xA2E3, 0x20AC}, {0xA8BF, 0x01F9}, {0xA989, 0x303E}, {0xA98A, 0x2FF0}, {0xA98B, 0x2FF1},
    {0xA98C, 0x2FF2}, {0xA98D, 0x2FF3}, {0xA98E, 0x2FF4}, {0xA98F, 0x2FF5}, {0xA990, 0x2FF6},
    {0xA991, 0x2FF7}, {0xA992, 0x2FF8}, {0xA993, 0x2FF9}, {0xA994, 0x2FFA}, {0xA995, 0x2FFB},
    {0xFE50, 0x2E81}, {0xFE54, 0x2E84}, {0xFE55, 0x3473}, {0xFE56, 0x3447}, {0xFE57, 0x2E88},
    {0xFE58, 0x2E8B}, {0xFE5A, 0x359E}, {0xFE5B, 0x361A}, {0xFE5C, 0x360E}, {0xFE5D, 0x2E8C},
    {0xFE5E, 0x2E97}, {0xFE5F, 0x396E}, {0xFE60, 0x3918}, {0xFE62, 0x39CF}, {0xFE63, 0x39DF},
    {0xFE64, 0x3A73}, {0xFE65, 0x39D0}, {0xFE68, 0x3B4E}, {0xFE69, 0x3C6E}, {0xFE6A, 0x3CE0},
    {0xFE6B, 0x2EA7}, {0xFE6E, 0x2EAA}, {0xFE6F, 0x4056}, {0xFE70, 0x415F}, {0xFE71, 0x2EAE},
    {0xFE72, 0x4337}, {0xFE73, 0x2EB3}, {0xFE74, 0x2EB6}, {0xFE75, 0x2EB7}, {0xFE77, 0x43B1},
    {0xFE78, 0x43AC}, {0xFE79, 0x2EBB}, {0xFE7A, 0x43DD}, {0xFE7B, 0x44D6}, {0xFE7C, 0x4661},
    {0xFE7D, 0x464C}, {0xFE80, 0x4723}, {0xFE81, 0x4729}, {0xFE82, 0x477C}, {0xFE83, 0x478D},
    {0xFE84, 0x2ECA}, {0xFE85, 0x4947}, {0xFE86, 0x497A}, {0xFE87, 0x497D}, {0xFE88, 0x4982},
    {0xFE89, 0x4983}, {0xFE8A, 0x4985}, {0xFE8B, 0x4986}, {0xFE8C, 0x499F}, {0xFE8D, 0x499B},
    {0xFE8E, 0x49B7}, {0xFE8F, 0x49B6}, {0xFE92, 0x4CA3}, {0xFE93, 0x4C9F}, {0xFE94, 0x4CA0},
    {0xFE95, 0x4CA1}, {0xFE96, 0x4C77}, {0xFE97, 0x4CA2}, {0xFE98, 0x4D13}, {0xFE99, 0x4D14},
    {0xFE9A, 0x4D15}, {0xFE9B, 0x4D16}, {0xFE9C, 0x4D17}, {0xFE9D, 0x4D18}, {0xFE9E, 0x4D19},
    {0xFE9F, 0x4DAE},
};

std::size_t doubleByteSlot(int lead, int trail) {
    return static_cast<std::size_t>((lead - kFirstLead) * kTrailCount + (trail - kFirstTrail));
}

// Code page 936 from the table written at build time, and the code of each
// of its characters.
void readCodePage936(Tables& t) {
    t.doubleByte = kCodePage936.doubleByte;
    std::size_t slot = 0;
    for (int lead = kFirstLead; lead <= kLastLead; ++lead) {
        for (int trail = kFirstTrail; trail <= kLastTrail; ++trail, ++slot) {
            const char16_t c = t.doubleByte[slot];
            if (c != 0) {
                // When one character sits at several codes, codeOf keeps the last code in
                // lead/trail order.
                t.codeOf[c] = static_cast<std::uint16_t>(lead << 8 | trail);
            }
        }
    }
    t.byte80 = kCodePage936.byte80;
    t.byteFF = kCodePage936.byteFF;
    // This runs after the double-byte loop, so a character that also has a double-byte code ends
    // up with its single byte in codeOf.
    for (const auto& [character, code] : {std::pair{t.byte80, 0x80}, std::pair{t.byteFF, 0xFF}}) {
        if (character != 0) {
            t.codeOf[character] = static_cast<std::uint16_t>(code);
        }
    }
}

// GB18030's four-byte BMP characters: all but ASCII, the surrogates and its
// two-byte characters (code page 936's, with the differences above).
void countFourByteCharacters(Tables& t) {
    // One flag per BMP code point, set to 1 where GB18030 writes the character in two bytes.
    std::vector<unsigned char> twoByte(0x10000, 0);
    for (char16_t c : t.doubleByte) {
        if (c != 0) {
            twoByte[c] = 1;
        }
    }
    for (const TwoByteCharacter& d : kGb18030TwoByteDifferences) {
        const char16_t codePage936 = t.doubleByte[doubleByteSlot(d.code >> 8, d.code & 0xFF)];
        // Code page 936's character at this code loses its two-byte place and so counts as a
        // four-byte character; GB18030's character takes that place.
        twoByte[codePage936] = 0;
        twoByte[d.character] = 1;
        // A swap is recorded only when code page 936 has a character at that code and does not
        // itself write GB18030's character.
        if (codePage936 != 0 && t.codeOf[d.character] == 0) {
            t.swapped.push_back({d.character, codePage936});
        }
    }
    // The list is sorted so that fourByteIndexOf can binary-search it.
    std::sort(t.swapped.begin(), t.swapped.end(),
              [](const SwappedCharacter& a, const SwappedCharacter& b) {
                  return a.character < b.character;
              });
    std::uint32_t index = 0;
    // Counting from U+0080 gives each remaining BMP point the next index, and a point next to the
    // last run extends that run. For example, if U+0080 and U+0081 are both counted, they form one
    // run at index 0 with length 2. Fewer than 0xFF80 points are counted, so index and length fit
    // in 16 bits.
    for (std::uint32_t c = 0x80; c <= 0xFFFF; ++c) {
        if (twoByte[c] != 0 || QChar::isSurrogate(c)) {
            continue;
        }
        FourByteRun* last = t.fourByteRuns.empty() ? nullptr : &t.fourByteRuns.back();
        if (last != nullptr && last->first + last->length == c) {
            ++last->length;
        } else {
            t.fourByteRuns.push_back(
                {static_cast<char16_t>(c), static_cast<std::uint16_t>(index), 1});
        }
        ++index;
    }
}

Tables buildTables() {
    Tables t;
    t.codeOf.assign(0x10000, 0);
    for (std::uint16_t c = 1; c < 0x80; ++c) {
        t.codeOf[c] = c;
    }
    readCodePage936(t);
    countFourByteCharacters(t);
    return t;
}

// upper_bound finds the first run that starts after c, so only the run before it can hold c. For
// example, with a run {0x100, 50, 3}, U+0102 gives 52, and U+0103 gives -1 unless a run starts
// there.
std::int32_t runIndexOf(const std::vector<FourByteRun>& runs, char16_t c) {
    auto after = std::upper_bound(runs.begin(), runs.end(), c,
                                  [](char16_t v, const FourByteRun& r) { return v < r.first; });
    if (after == runs.begin()) {
        return -1;
    }
    const FourByteRun& run = *(after - 1);
    return c - run.first < run.length ? run.index + (c - run.first) : -1;
}

// This is the same search, but by index; the runs rise in index just as they rise in code point.
char16_t runCharacterAt(const std::vector<FourByteRun>& runs, std::uint32_t index) {
    auto after =
        std::upper_bound(runs.begin(), runs.end(), index,
                         [](std::uint32_t v, const FourByteRun& r) { return v < r.index; });
    if (after == runs.begin()) {
        return 0;
    }
    const FourByteRun& run = *(after - 1);
    return index - run.index < run.length ? static_cast<char16_t>(run.first + (index - run.index))
                                          : 0;
}

}  // namespace

const Tables& tables() {
    // The tables are built on the first call, and C++ runs a function-local static's initializer
    // only once, even when threads reach it together.
    static const Tables built = buildTables();
    return built;
}

std::int32_t fourByteIndexOf(char16_t character) {
    const Tables& t = tables();
    auto swap =
        std::lower_bound(t.swapped.begin(), t.swapped.end(), character,
                         [](const SwappedCharacter& s, char16_t c) { return s.character < c; });
    // A swapped character takes its private-use partner's index.
    if (swap != t.swapped.end() && swap->character == character) {
        character = swap->privateUse;
    }
    return runIndexOf(t.fourByteRuns, character);
}

char16_t characterAtFourByteIndex(std::uint32_t index) {
    const Tables& t = tables();
    const char16_t c = runCharacterAt(t.fourByteRuns, index);
    // A linear scan maps a private-use result back to the swapped character that owns its index.
    for (const SwappedCharacter& s : t.swapped) {
        if (s.privateUse == c) {
            return s.character;
        }
    }
    return c;
}

}  // namespace kavrun::gbk::detail
