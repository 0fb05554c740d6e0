// The GBK conversion held against an independent implementation: the C
// library's iconv ("CP936" and "GB18030").

#include <iconv.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/gbk.h"

namespace kavrun::gbk {
namespace {

// One iconv conversion direction, reset before every use.
class Iconv {
  public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (valid()) {
            iconv_close(cd_);
        }
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The whole input converted, or nothing when iconv refuses any of it.
    std::optional<std::string> convert(std::string_view in) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out(in.size() * 4 + 16, '\0');
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            inLeft != 0 ||
            iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            return std::nullopt;
        }
        out.resize(out.size() - outLeft);
        return out;
    }

  private:
    iconv_t cd_;
};

std::string Utf32(char32_t c) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) {
        s[static_cast<std::size_t>(i)] = static_cast<char>(c >> (8 * i) & 0xFF);
    }
    return s;
}

std::optional<char32_t> OneCharacter(const std::optional<std::string>& utf32) {
    if (!utf32 || utf32->size() != 4) {
        return std::nullopt;
    }
    char32_t c = 0;
    for (int i = 3; i >= 0; --i) {
        c = c << 8 | static_cast<unsigned char>((*utf32)[static_cast<std::size_t>(i)]);
    }
    return c;
}

// Not QString::fromUcs4, which would drop U+FEFF as a byte order mark.
QString FromScalar(char32_t c) {
    if (c < 0x10000) {
        return QString(QChar(static_cast<char16_t>(c)));
    }
    const QChar pair[2] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
    return QString(pair, 2);
}

std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char b : bytes) {
        out += digits[static_cast<unsigned char>(b) >> 4];
        out += digits[static_cast<unsigned char>(b) & 0xF];
    }
    return out;
}

// Every single byte and every lead byte with every trail byte: 24 196 codes.
std::vector<std::string> AllSingleAndDoubleByteCodes() {
    std::vector<std::string> codes;
    for (int b = 0; b <= 0xFF; ++b) {
        codes.emplace_back(1, static_cast<char>(b));
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail != 0x7F) {
                codes.push_back({static_cast<char>(lead), static_cast<char>(trail)});
            }
        }
    }
    return codes;
}

bool IsScalarValue(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// glibc's converters, one per direction.
struct IconvPeers {
    Iconv cp936Decoder{"UTF-32LE", "CP936"};
    Iconv cp936Encoder{"CP936", "UTF-32LE"};
    Iconv gb18030Decoder{"UTF-32LE", "GB18030"};
    Iconv gb18030Encoder{"GB18030", "UTF-32LE"};
};

class GbkAgainstIconv : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peers.cp936Decoder.valid() && peers.cp936Encoder.valid() &&
                    peers.gb18030Decoder.valid() && peers.gb18030Encoder.valid());
    }
    IconvPeers peers;
};

// The codes iconv's CP936 (glibc's GBK) leaves undecoded, where code page 936
// as Windows and ICU have it still maps them: blocks of private-use
// characters, numbered row by row (trail 0x7F is no trail byte).
struct PrivateUseBlock {
    int firstLead, lastLead, firstTrail, lastTrail;
    char16_t first;
};
constexpr PrivateUseBlock kPrivateUseBlocks[] = {
    // The three user-defined areas.
    {0xAA, 0xAF, 0xA1, 0xFE, 0xE000},
    {0xF8, 0xFE, 0xA1, 0xFE, 0xE234},
    {0xA1, 0xA7, 0x40, 0xA0, 0xE4C6},
    // Unassigned cells of the symbol rows, D7FA-D7FE and FE50-FEA0, which code
    // page 936 gives the private-use characters U+E766-U+E864.
    {0xA2, 0xA2, 0xAB, 0xB0, 0xE766},
    {0xA2, 0xA2, 0xE3, 0xE4, 0xE76C},
    {0xA2, 0xA2, 0xEF, 0xF0, 0xE76E},
    {0xA2, 0xA2, 0xFD, 0xFE, 0xE770},
    {0xA4, 0xA4, 0xF4, 0xFE, 0xE772},
    {0xA5, 0xA5, 0xF7, 0xFE, 0xE77D},
    {0xA6, 0xA6, 0xB9, 0xC0, 0xE785},
    {0xA6, 0xA6, 0xD9, 0xDF, 0xE78D},
    {0xA6, 0xA6, 0xEC, 0xED, 0xE794},
    {0xA6, 0xA6, 0xF3, 0xF3, 0xE796},
    {0xA6, 0xA6, 0xF6, 0xFE, 0xE797},
    {0xA7, 0xA7, 0xC2, 0xD0, 0xE7A0},
    {0xA7, 0xA7, 0xF2, 0xFE, 0xE7AF},
    {0xA8, 0xA8, 0x96, 0xA0, 0xE7BC},
    {0xA8, 0xA8, 0xBC, 0xBC, 0xE7C7},
    {0xA8, 0xA8, 0xBF, 0xBF, 0xE7C8},
    {0xA8, 0xA8, 0xC1, 0xC4, 0xE7C9},
    {0xA8, 0xA8, 0xEA, 0xFE, 0xE7CD},
    {0xA9, 0xA9, 0x58, 0x58, 0xE7E2},
    {0xA9, 0xA9, 0x5B, 0x5B, 0xE7E3},
    {0xA9, 0xA9, 0x5D, 0x5F, 0xE7E4},
    {0xA9, 0xA9, 0x89, 0x95, 0xE7E7},
    {0xA9, 0xA9, 0x97, 0xA3, 0xE7F4},
    {0xA9, 0xA9, 0xF0, 0xFE, 0xE801},
    {0xD7, 0xD7, 0xFA, 0xFE, 0xE810},
    {0xFE, 0xFE, 0x50, 0xA0, 0xE815},
};

// Every code iconv's CP936 decodes nothing for, with what ours gives.
std::map<std::string, char16_t> DecodeDifferences() {
    std::map<std::string, char16_t> differences;
    for (const PrivateUseBlock& block : kPrivateUseBlocks) {
        char16_t next = block.first;
        for (int lead = block.firstLead; lead <= block.lastLead; ++lead) {
            for (int trail = block.firstTrail; trail <= block.lastTrail; ++trail) {
                if (trail != 0x7F) {
                    differences[{static_cast<char>(lead), static_cast<char>(trail)}] = next++;
                }
            }
        }
    }
    // Code page 936's single byte 0xFF; glibc has no single byte there.
    differences["\xFF"] = 0xF8F5;
    // A lead byte alone (a cut left it without its trail byte) shows as U+FFFD.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        differences[std::string(1, static_cast<char>(lead))] = 0xFFFD;
    }
    return differences;
}

// GB18030 as glibc has it (its 2022 edition) writes these in two bytes, where
// code page 936 has private-use characters that glibc no longer maps. We keep
// the four-byte forms of the earlier editions (and ICU's), which our decoder
// reads back.
const std::map<char32_t, std::string> kFourByteFormsOfEarlierEditions = {
    {0x9FB4, "\x82\x35\x90\x37"},  {0x9FB5, "\x82\x35\x90\x38"},  {0x9FB6, "\x82\x35\x90\x39"},
    {0x9FB7, "\x82\x35\x91\x30"},  {0x9FB8, "\x82\x35\x91\x31"},  {0x9FB9, "\x82\x35\x91\x32"},
    {0x9FBA, "\x82\x35\x91\x33"},  {0x9FBB, "\x82\x35\x91\x34"},  {0xFE10, "\x84\x31\x82\x36"},
    {0xFE11, "\x84\x31\x82\x37"},  {0xFE12, "\x84\x31\x82\x38"},  {0xFE13, "\x84\x31\x82\x39"},
    {0xFE14, "\x84\x31\x83\x30"},  {0xFE15, "\x84\x31\x83\x31"},  {0xFE16, "\x84\x31\x83\x32"},
    {0xFE17, "\x84\x31\x83\x33"},  {0xFE18, "\x84\x31\x83\x34"},  {0xFE19, "\x84\x31\x83\x35"},
    {0x20087, "\x95\x32\x90\x31"}, {0x20089, "\x95\x32\x90\x33"}, {0x200CC, "\x95\x32\x97\x30"},
    {0x215D7, "\x95\x36\xB9\x37"}, {0x2298F, "\x96\x30\xBA\x35"}, {0x241FE, "\x96\x35\xB6\x30"},
};

// Collects the first few failures of a loop over a million values.
class Failures {
  public:
    void add(const std::string& what) {
        if (++count_ <= 20) {
            shown_ += what + "\n";
        }
    }
    int count() const { return count_; }
    const std::string& shown() const { return shown_; }

  private:
    int count_ = 0;
    std::string shown_;
};

// `peer`: what iconv gave, already in words.
std::string Describe(char32_t c, std::string_view ours, std::string_view peer) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return std::string(name) + ": ours " + Hex(ours) + ", iconv " + std::string(peer);
}

TEST_F(GbkAgainstIconv, DecodesEveryCodeAsCp936DoesBesideTheListedDifferences) {
    const std::map<std::string, char16_t> differences = DecodeDifferences();
    std::size_t compared = 0;
    for (const std::string& code : AllSingleAndDoubleByteCodes()) {
        const QString ours = toUnicode(code);
        const std::optional<char32_t> peer = OneCharacter(peers.cp936Decoder.convert(code));
        const auto listed = differences.find(code);
        if (peer) {
            EXPECT_EQ(listed, differences.end()) << Hex(code) << " is listed but iconv decodes it";
            EXPECT_EQ(ours, FromScalar(*peer)) << Hex(code);
            ++compared;
        } else {
            ASSERT_NE(listed, differences.end()) << Hex(code) << ": iconv decodes nothing";
            EXPECT_EQ(ours, QString(QChar(listed->second))) << Hex(code);
        }
    }
    EXPECT_EQ(differences.size(), 2149u + 1u + 126u);
    EXPECT_EQ(compared + differences.size(), 24196u);
}

// Checks one scalar value's encoding from a fresh start; returns the bytes.
class EncodingCheck {
  public:
    explicit EncodingCheck(IconvPeers& peers) : peers_(peers) {}

    void check(char32_t c, const Text& ours, Failures& failures) {
        if (toUnicode(ours) != FromScalar(c)) {
            failures.add(Describe(c, ours, "-") + ", does not read back");
        }
        const std::optional<std::string> cp936 = peers_.cp936Encoder.convert(Utf32(c));
        if (cp936 && !cp936->empty()) {
            if (ours != *cp936) {
                failures.add(Describe(c, ours, Hex(*cp936)));
            }
            return;
        }
        if (cp936) {
            // glibc writes the tag characters U+E0000-U+E007F as nothing at all.
            if (c < 0xE0000 || c > 0xE007F || ours.size() != 4) {
                failures.add(Describe(c, ours, "(nothing)"));
            }
            return;
        }
        if (ours.size() != 4) {
            // Code page 936's characters that glibc's table lacks (see the decode
            // differences): the private-use characters and 0xFF's.
            const bool listed =
                (c >= 0xE000 && c <= 0xE864 && ours.size() == 2) || (c == 0xF8F5 && ours == "\xFF");
            if (!listed) {
                failures.add(Describe(c, ours, "(refused)"));
            }
            return;
        }
        checkFourByteForm(c, ours, failures);
    }

    int swapped = 0;
    std::set<char32_t> earlierEditionsUsed;

  private:
    void checkFourByteForm(char32_t c, const Text& ours, Failures& failures) {
        const std::optional<std::string> gb = peers_.gb18030Encoder.convert(Utf32(c));
        if (gb && gb->size() == 4) {
            if (ours != *gb) {
                failures.add(Describe(c, ours, "GB18030 " + Hex(*gb)));
            }
            return;
        }
        if (gb && gb->size() == 2) {
            // GB18030 writes it in two bytes where code page 936 has a private-use
            // character: ours is GB18030's four-byte form of that character.
            const QString privateUse = toUnicode(*gb);
            const std::optional<std::string> gbOfPrivateUse =
                peers_.gb18030Encoder.convert(Utf32(privateUse[0].unicode()));
            if (gbOfPrivateUse && gbOfPrivateUse->size() == 4) {
                ++swapped;
                if (ours != *gbOfPrivateUse) {
                    failures.add(Describe(
                        c, ours, "GB18030 of the private-use character " + Hex(*gbOfPrivateUse)));
                }
                return;
            }
            const auto earlier = kFourByteFormsOfEarlierEditions.find(c);
            if (earlier != kFourByteFormsOfEarlierEditions.end()) {
                earlierEditionsUsed.insert(c);
                if (ours != earlier->second) {
                    failures.add(Describe(c, ours, "-, earlier edition " + Hex(earlier->second)));
                }
                return;
            }
        }
        failures.add(Describe(c, ours, gb ? "GB18030 " + Hex(*gb) : "GB18030 (refused)"));
    }

    IconvPeers& peers_;
};

TEST_F(GbkAgainstIconv, EncodesEveryScalarValueFromAFreshStart) {
    EncodingCheck check(peers);
    Failures failures;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (IsScalarValue(c)) {
            check.check(c, fromUnicode(FromScalar(c)), failures);
        }
    }
    EXPECT_EQ(failures.count(), 0) << failures.shown();
    // U+01F9, U+1E3F, U+2E81, U+2FF0-U+2FFB, U+303E, U+3447, U+4DAE, ...
    EXPECT_EQ(check.swapped, 81);
    EXPECT_EQ(check.earlierEditionsUsed.size(), kFourByteFormsOfEarlierEditions.size());
}

TEST_F(GbkAgainstIconv, EncodesEveryScalarValueInOneTextAfterAnEmoji) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    ASSERT_EQ(fromUnicode(emoji), "\x94\x39\xFC\x36");
    QString all = emoji;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (IsScalarValue(c)) {
            all += FromScalar(c);
        }
    }
    const Text encoded = fromUnicode(all);
    EXPECT_TRUE(toUnicode(encoded) == all);

    // Walk the bytes character by character, each checked against the peers.
    EncodingCheck check(peers);
    Failures failures;
    std::size_t at = 4;
    for (char32_t c = 0; c <= 0x10FFFF && at <= encoded.size(); ++c) {
        if (IsScalarValue(c)) {
            const std::size_t size = fromUnicode(FromScalar(c)).size();
            check.check(c, encoded.substr(at, size), failures);
            at += size;
        }
    }
    EXPECT_EQ(at, encoded.size());
    EXPECT_EQ(failures.count(), 0) << failures.shown();
}

TEST_F(GbkAgainstIconv, ReadsItsFourByteFormsAsGb18030Does) {
    // Every four-byte form iconv's GB18030 reads gives the same character,
    // beside the 81 swapped ones, which iconv reads as the private-use character.
    Failures failures;
    int swapped = 0;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (!IsScalarValue(c)) {
            continue;
        }
        const Text ours = fromUnicode(FromScalar(c));
        if (ours.size() != 4) {
            continue;
        }
        const std::optional<char32_t> peer = OneCharacter(peers.gb18030Decoder.convert(ours));
        if (!peer) {
            if (kFourByteFormsOfEarlierEditions.count(c) == 0 || c >= 0x10000) {
                failures.add(Describe(c, ours, "(refused)"));
            }
        } else if (*peer != c) {
            const std::optional<std::string> gb = peers.gb18030Encoder.convert(Utf32(c));
            if (gb && gb->size() == 2 && toUnicode(*gb) == FromScalar(*peer)) {
                ++swapped;
            } else {
                failures.add(Describe(c, ours, "reads it as another character"));
            }
        }
    }
    EXPECT_EQ(failures.count(), 0) << failures.shown();
    EXPECT_EQ(swapped, 81);
}

}  // namespace
}  // namespace kavrun::gbk
