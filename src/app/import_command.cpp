#include "app/commands.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <cstdio>
#include <limits>
#include <optional>

#include "app/command_database.h"
#include "app/console_output.h"
#include "exchange/unattended_import.h"
#include "platform/gbk.h"
#include "platform/loaded_text.h"
#include "platform/text_files.h"

namespace kavrun {

namespace {

// The closing message on standard output, a warning on standard error. No
// question is ever asked: the manual policy is refused before.
class ConsoleMessages : public MessageBoxes {
  public:
    bool warned = false;
    MessageAnswer show(MessageKind kind, const Text& message) override {
        if (kind == MessageKind::Information) {
            PrintLine(stdout, message);
            return MessageAnswer::Ok;
        }
        warned = true;
        ReportError(gbk::toUnicode(message));
        return kind == MessageKind::Warning ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }
};

// The file's bytes as the program's text; nothing when they are not in the
// encoding asked for.
std::optional<Text> DecodeImportText(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Auto) {
        return DecodeLoadedText(bytes);
    }
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    if (encoding == TextEncoding::Gbk) {
        return Text(text);
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (utf8.hasError()) {
        return std::nullopt;
    }
    if (decoded.startsWith(QChar(0xFEFF))) {
        decoded.remove(0, 1);
    }
    return gbk::fromUnicode(decoded);
}

}  // namespace

int RunImportCommand(const CommandLine& line, const std::filesystem::path& databasePath) {
    // The file first: nothing touches the database before its text is whole.
    if (QFileInfo(line.file).isDir()) {
        ReportError(QStringLiteral("无法读取文件：") + line.file +
                    QStringLiteral("（这是一个文件夹）"));
        return kExitFile;
    }
    // No limit but the machine's: an export of a large collection is read back
    // whole (the window's dialog holds its text twice over, and stops at 64 MB).
    const FileReadResult read =
        ReadWholeFile(gbk::fromUnicode(line.file), std::numeric_limits<long long>::max() / 2);
    if (read.failure != FileReadFailure::None) {
        ReportError(QStringLiteral("无法读取文件：") + line.file +
                    (read.failure == FileReadFailure::NotARegularFile
                         ? QStringLiteral("（这不是普通文件）")
                         : QString()));
        return kExitFile;
    }
    std::optional<Text> text = DecodeImportText(read.bytes, line.encoding);
    if (!text) {
        ReportError(QStringLiteral("文件不是有效的 UTF-8 文本：") + line.file +
                    QStringLiteral("（可用 --encoding gbk 或 --encoding auto）"));
        return kExitFile;
    }
    ExtensionDatabase database;
    if (OpenForCommand(database, databasePath, /*missingReadsAsEmpty=*/false,
                       /*withIndex=*/true) != CommandDatabase::Opened) {
        return kExitDatabase;
    }
    FixedImportSettings settings(line.policy);
    GivenImportText input(std::move(*text));
    ConsoleMessages messages;
    ImportContext context{database, settings, input, messages};
    ImportRecords(context);
    return messages.warned ? kExitDatabase : kExitOk;
}

}  // namespace kavrun
