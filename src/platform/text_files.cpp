#include "platform/text_files.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "platform/gbk.h"

namespace kavrun {

namespace {

QString FileName(const Text& path) {
    return gbk::toUnicode(path);
}

bool HasNonAscii(std::string_view bytes) {
    for (char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const Text& path) {
    QFile file(FileName(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool WriteFileAtomically(const Text& path, std::string_view bytes) {
    QSaveFile file(FileName(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

Text DecodeLoadedText(std::string_view bytes) {
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const bool marked = text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    if (marked || HasNonAscii(text)) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString decoded = utf8.decode(QByteArrayView(text.data(), text.size()));
        if (!utf8.hasError()) {
            return gbk::fromUnicode(marked && decoded.startsWith(QChar(0xFEFF)) ? decoded.mid(1)
                                                                                : decoded);
        }
    }
    return Text(text);
}

}  // namespace kavrun
