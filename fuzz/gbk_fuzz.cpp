// The conversion between GBK bytes and Unicode: a GBK string comes back byte
// for byte, and any bytes, once converted, convert back and forth unchanged.

#include <cstdint>

#include "fuzz_support.h"
#include "platform/gbk.h"

namespace kavrun::fuzz {
namespace {

// A code page 936 string: single bytes below 0x81 (0x80 is the euro sign) and
// two-byte codes with a lead byte 0x81 to 0xFE and a trail byte 0x40 to 0xFE
// other than 0x7F, each of which decodes to a character of its own.
bool IsGbkString(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead <= 0x80) {
            ++i;
            continue;
        }
        if (lead == 0xFF || i + 1 == bytes.size()) {
            return false;
        }
        const auto trail = static_cast<unsigned char>(bytes[i + 1]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) {
            return false;
        }
        const QString character = gbk::toUnicode(bytes.substr(i, 2));
        if (character.size() != 1 || character[0] == QChar(QChar::ReplacementCharacter)) {
            return false;
        }
        i += 2;
    }
    return true;
}

std::string Utf16(const QString& text) {
    std::string out;
    for (const QChar c : text) {
        out += Hex(std::string(1, static_cast<char>(c.unicode() >> 8)) +
                   static_cast<char>(c.unicode() & 0xFF));
    }
    return out;
}

}  // namespace
}  // namespace kavrun::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavrun;
    using namespace kavrun::fuzz;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString decoded = gbk::toUnicode(bytes);
    const Text encoded = gbk::fromUnicode(decoded);
    const QString again = gbk::toUnicode(encoded);
    KAVRUN_FUZZ_CHECK(again == decoded, "bytes " + Hex(bytes) + "\ndecoded " + Utf16(decoded) +
                                            "\nencoded " + Hex(encoded) + "\nagain " +
                                            Utf16(again));
    if (IsGbkString(bytes)) {
        KAVRUN_FUZZ_CHECK(encoded == bytes, "bytes " + Hex(bytes) + "\nencoded " + Hex(encoded));
    }
    return 0;
}
