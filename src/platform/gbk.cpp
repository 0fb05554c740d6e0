#include "platform/gbk.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

namespace kavrun::gbk {

namespace {

// ICU converters are costly to open; the program converts on one thread.
QStringDecoder& gbkDecoder() {
    static QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    return decoder;
}

QStringDecoder& gb18030Decoder() {
    static QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
    return decoder;
}

QStringEncoder& gbkEncoder() {
    static QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    return encoder;
}

QStringEncoder& gb18030Encoder() {
    static QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
    return encoder;
}

bool isDigitByte(unsigned char b) {
    return b >= 0x30 && b <= 0x39;
}
bool isGbLeadByte(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

bool isFourByteSequence(std::string_view bytes, std::size_t i) {
    if (bytes.size() - i < 4) {
        return false;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + i);
    return isGbLeadByte(b[0]) && isDigitByte(b[1]) && isGbLeadByte(b[2]) && isDigitByte(b[3]);
}

void appendDecoded(QString& out, QStringDecoder& decoder, std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    decoder.resetState();
    out += decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

}  // namespace

QString toUnicode(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // 0x80 and 0xFF are characters of a single byte in code page 936.
        if (!isGbLeadByte(static_cast<unsigned char>(bytes[i]))) {
            ++i;
            continue;
        }
        if (isFourByteSequence(bytes, i)) {
            appendDecoded(out, gbkDecoder(), bytes.substr(runStart, i - runStart));
            appendDecoded(out, gb18030Decoder(), bytes.substr(i, 4));
            i += 4;
            runStart = i;
            continue;
        }
        if (i + 1 == bytes.size()) {
            // A lead byte cut from its trail byte; a stateless decoder would drop it.
            appendDecoded(out, gbkDecoder(), bytes.substr(runStart, i - runStart));
            out += QChar(QChar::ReplacementCharacter);
            return out;
        }
        i += 2;
    }
    appendDecoded(out, gbkDecoder(), bytes.substr(runStart));
    return out;
}

Text fromUnicode(const QString& text) {
    QStringEncoder& encoder = gbkEncoder();
    encoder.resetState();
    QByteArray whole = encoder.encode(text);
    if (!encoder.hasError()) {
        return Text(whole.constData(), static_cast<std::size_t>(whole.size()));
    }
    // Some character is outside GBK: encode character by character and give
    // those the GB18030 four-byte form.
    Text out;
    out.reserve(static_cast<std::size_t>(text.size()) * 2);
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QStringView character = QStringView(text).mid(i, units);
        encoder.resetState();
        QByteArray bytes = encoder.encode(character);
        if (encoder.hasError()) {
            QStringEncoder& fallback = gb18030Encoder();
            fallback.resetState();
            bytes = fallback.encode(character);
        }
        out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        i += units;
    }
    return out;
}

}  // namespace kavrun::gbk
