/*
 * Sends the program's GBK texts to the standard streams as UTF-8, reporting whether each write
 * fully succeeded, and turns paths into text for messages.
 */
#include "cli/console_output.h"

#include <QFile>

#include "platform/gbk.h"

namespace kavrun {

std::string Utf8Of(const Text& text) {
    return gbk::toUnicode(text).toUtf8().toStdString();
}

bool WriteBytes(std::FILE* stream, std::string_view bytes) {
    // Flushes even when fwrite falls short. An error flag already set on the stream by an earlier
    // write also counts as failure.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    return std::fflush(stream) == 0 && written && std::ferror(stream) == 0;
}

bool PrintLine(std::FILE* stream, const Text& text) {
    return WriteBytes(stream, Utf8Of(text) + "\n");
}

void ReportError(const QString& message) {
    // The message goes out as UTF-8, and whether the write succeeded is not checked.
    WriteBytes(stderr, (QStringLiteral("kavrun: ") + message + QLatin1Char('\n')).toStdString());
}

QString ShownPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

}  // namespace kavrun
