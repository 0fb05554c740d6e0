/*
 * Converts between GBK byte strings and QString text using the read-only tables from tables().
 * toUnicode sorts each byte position into one of five cases: ASCII, the single byte 0x80 or 0xFF,
 * a four-byte code, a lead/trail pair, or an undecodable byte. It writes the result into a
 * preallocated UTF-16 buffer and then trims it. fromUnicode joins surrogate pairs into scalar
 * values and passes each one to appendCharacter. That function prefers code page 936's one or two
 * bytes and falls back to the four-byte form.
 */
#include "platform/gbk.h"

#include "platform/gbk_tables.h"

namespace kavrun::gbk {

namespace {

using namespace detail;

constexpr char16_t kReplacement = 0xFFFD;

// This is the inverse of appendFourBytes. Bytes 1 and 3 count from 0x81 in base 126, and bytes 2
// and 4 count from '0' in base 10. For example, 81 30 81 30 gives 0, and 90 30 81 30 gives 15 *
// 12600 = 189000, the first supplementary index.
std::uint32_t fourByteIndexAt(const unsigned char* b) {
    return static_cast<std::uint32_t>((b[0] - kFirstLead) * 12600 + (b[1] - 0x30) * 1260 +
                                      (b[2] - kFirstLead) * 10 + (b[3] - 0x30));
}

bool isFourByteSequence(std::string_view bytes, std::size_t i) {
    // Callers keep i below the size, so the subtraction cannot wrap.
    if (bytes.size() - i < 4) {
        return false;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + i);
    return isLead(b[0]) && isFourByteDigit(b[1]) && isLead(b[2]) && isFourByteDigit(b[3]);
}

// The scalar value a four-byte index names, or U+FFFD.
char32_t fourByteCharacter(std::uint32_t index) {
    // The largest index, FE 39 FE 39, is 1587599, which lies past U+10FFFF. Only indexes from
    // 189000 to 1237575 name supplementary characters.
    if (index >= kFirstSupplementaryIndex) {
        const std::uint32_t c = 0x10000 + (index - kFirstSupplementaryIndex);
        return c <= 0x10FFFF ? c : kReplacement;
    }
    const char16_t c = characterAtFourByteIndex(index);
    return c != 0 ? c : kReplacement;
}

void appendFourBytes(Text& out, std::uint32_t index) {
    const char bytes[4] = {
        static_cast<char>(kFirstLead + index / 12600),
        static_cast<char>(0x30 + index / 1260 % 10),
        static_cast<char>(kFirstLead + index / 10 % 126),
        static_cast<char>(0x30 + index % 10),
    };
    out.append(bytes, 4);
}

void appendCharacter(Text& out, const Tables& t, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        return;
    }
    if (c >= 0x10000) {
        appendFourBytes(out, kFirstSupplementaryIndex + (c - 0x10000));
        return;
    }
    // The value of codeOf picks the case: 0x100 or more means two bytes; 0x80 or 0xFF means that
    // single byte; 0 means the four-byte form.
    const std::uint16_t code = t.codeOf[c];
    if (code >= 0x100) {
        out.push_back(static_cast<char>(code >> 8));
        out.push_back(static_cast<char>(code & 0xFF));
    } else if (code != 0) {
        out.push_back(static_cast<char>(code));
    } else {
        // A BMP character with no four-byte index is written as U+FFFD's four-byte code.
        const std::int32_t index = fourByteIndexOf(static_cast<char16_t>(c));
        appendFourBytes(
            out, static_cast<std::uint32_t>(index >= 0 ? index : fourByteIndexOf(kReplacement)));
    }
}

}  // namespace

QString toUnicode(std::string_view bytes) {
    const Tables& t = tables();
    // Never more UTF-16 units than bytes: a four-byte code gives at most two.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char16_t* next = reinterpret_cast<char16_t*>(out.data());
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char byte = b[i];
        if (byte < 0x80) {
            *next++ = byte;
            ++i;
        } else if (byte == 0x80 || byte == 0xFF) {
            const char16_t c = byte == 0x80 ? t.byte80 : t.byteFF;
            *next++ = c != 0 ? c : kReplacement;
            ++i;
        } else if (isFourByteSequence(bytes, i)) {
            const char32_t c = fourByteCharacter(fourByteIndexAt(b + i));
            if (c >= 0x10000) {
                *next++ = QChar::highSurrogate(c);
                *next++ = QChar::lowSurrogate(c);
            } else {
                *next++ = static_cast<char16_t>(c);
            }
            i += 4;
        } else if (i + 1 < bytes.size() && isTrail(b[i + 1])) {
            // For example, A2 E3 reads slot (0xA2 - 0x81) * 191 + (0xE3 - 0x40) = 33 * 191 + 163 =
            // 6466.
            const char16_t c = t.doubleByte[static_cast<std::size_t>(
                (byte - kFirstLead) * kTrailCount + (b[i + 1] - kFirstTrail))];
            *next++ = c != 0 ? c : kReplacement;
            i += 2;
        } else {
            // A lead byte without its trail byte: the next byte is read on its own.
            *next++ = kReplacement;
            ++i;
        }
    }
    out.truncate(static_cast<qsizetype>(next - reinterpret_cast<char16_t*>(out.data())));
    return out;
}

Text fromUnicode(const QString& text) {
    const Tables& t = tables();
    Text out;
    out.reserve(static_cast<std::size_t>(text.size()) * 2);
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = units[i];
        // A high surrogate counts as part of a pair only when a low surrogate follows it; the pair
        // is then consumed as one scalar value.
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            c = QChar::surrogateToUcs4(units[i], units[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = kReplacement;  // a lone surrogate is no character: written as U+FFFD
        }
        appendCharacter(out, t, c);
    }
    return out;
}

bool isInCodePage936(char32_t character) {
    // U+0000 and the rest of ASCII count, and so do the characters code page 936 writes as the
    // single bytes 0x80 and 0xFF.
    return character < 0x10000 && (character < 0x80 || tables().codeOf[character] != 0);
}

}  // namespace kavrun::gbk
