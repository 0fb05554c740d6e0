/*
 * Decides whether loaded bytes are UTF-8 or GBK and always returns GBK text. A leading byte order
 * mark forces UTF-8; otherwise the text is UTF-8 only if strict decoding succeeds and
 * HoldsChineseText finds a qualifying character.
 */
#include "platform/loaded_text.h"

#include <QStringDecoder>

#include "platform/gbk.h"

namespace kavrun {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

QString DecodeUtf8(std::string_view bytes, bool& valid) {
    // ConvertInitialBom: a U+FEFF that is part of the text stays.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    const QString text =
        utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // The decoder is stateless and gets the whole input in one call, so hasError covers every
    // byte.
    valid = !utf8.hasError();
    return text;
}

bool HoldsChineseText(const QString& text) {
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x800 && !c.isSurrogate() && c.category() != QChar::Other_PrivateUse &&
            gbk::isInCodePage936(unit)) {
            return true;
        }
    }
    return false;
}

}  // namespace

Text DecodeLoadedText(std::string_view bytes) {
    // When there is no zero byte, find gives npos and substr keeps everything.
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    bool valid = false;
    if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
        // With a byte order mark, `valid` is ignored: invalid sequences stay as U+FFFD.
        return gbk::fromUnicode(DecodeUtf8(text.substr(kUtf8ByteOrderMark.size()), valid));
    }
    const QString utf8 = DecodeUtf8(text, valid);
    if (valid && HoldsChineseText(utf8)) {
        return gbk::fromUnicode(utf8);
    }
    // The bytes are returned unchanged, since they are already GBK.
    return Text(text);
}

}  // namespace kavrun
