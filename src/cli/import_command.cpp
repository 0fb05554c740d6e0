#include "cli/commands.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <cstdio>
#include <optional>

#include "cli/command_database.h"
#include "cli/console_output.h"
#include "exchange/import_texts.h"
#include "platform/gbk.h"
#include "platform/loaded_text.h"
#include "platform/text_files.h"

namespace kavrun {

namespace {

// The file's bytes as the program's text; nothing when they are not in the
// encoding asked for.
std::optional<Text> DecodeImportText(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Auto) {
        return DecodeLoadedText(bytes);
    }
    if (encoding == TextEncoding::Gbk) {
        return Text(bytes);
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString decoded =
        utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError()) {
        return std::nullopt;
    }
    if (decoded.startsWith(QChar(0xFEFF))) {
        decoded.remove(0, 1);
    }
    return gbk::fromUnicode(decoded);
}

QString ReadFailureText(FileReadFailure failure) {
    switch (failure) {
        case FileReadFailure::NotARegularFile:
            return QStringLiteral("（这不是普通文件）");
        case FileReadFailure::TooLarge:
            return QStringLiteral("（文件超过 ") + QString::number(kImportFileSizeLimit >> 30) +
                   QStringLiteral(" GB 的上限，请分成几个文件导入）");
        case FileReadFailure::ChangedWhileRead:
            return QStringLiteral("（读取期间文件发生了变化，请等它写完后再导入）");
        case FileReadFailure::OutOfMemory:
            return QStringLiteral("（内存不足）");
        default:
            return QString();
    }
}

// The file, whole and as it was, or a message on standard error.
std::optional<Text> ReadImportText(const CommandLine& line) {
    const FileReadResult read = ReadWholeFile(gbk::fromUnicode(line.file), kImportFileSizeLimit);
    if (read.failure != FileReadFailure::None) {
        ReportError(QStringLiteral("无法读取文件：") + line.file +
                    (QFileInfo(line.file).isDir() ? QStringLiteral("（这是一个文件夹）")
                                                  : ReadFailureText(read.failure)) +
                    QStringLiteral("，未作任何改动。"));
        return std::nullopt;
    }
    // The dialog would show the text up to it; here nothing is cut silently.
    const std::size_t zero = read.bytes.find('\0');
    if (zero != std::string::npos) {
        ReportError(QStringLiteral("文件的第 ") + QString::number(zero + 1) +
                    QStringLiteral(" 个字节是零字节，它不是文本文件，未作任何改动：") + line.file);
        return std::nullopt;
    }
    std::optional<Text> text = DecodeImportText(read.bytes, line.encoding);
    if (!text) {
        ReportError(QStringLiteral("文件不是有效的 UTF-8 文本：") + line.file +
                    QStringLiteral("（可用 --encoding gbk 或 --encoding auto），未作任何改动。"));
        return std::nullopt;
    }
    // Any other text would be taken as one record whose extension is all of
    // it. An empty text (the export of an empty database) imports nothing.
    if (!text->empty() && text::find(*text, ",,,") < 1) {
        ReportError(QStringLiteral("文件不是交换形式的文本（其中没有一处用“,,,”分隔扩展名和注释，"
                                   "可读形式的导出也不能导入），未作任何改动：") +
                    line.file);
        return std::nullopt;
    }
    return text;
}

}  // namespace

int RunImportCommand(const CommandLine& line, const std::filesystem::path& databasePath) {
    // The file first: nothing touches the database before its text is whole.
    std::optional<Text> text = ReadImportText(line);
    if (!text) {
        return kExitFile;
    }
    ExtensionDatabase database;
    const CommandDatabase opened =
        OpenForCommand(database, databasePath,
                       {WhenMissing::Create, /*withIndex=*/true,
                        /*mayCreateFolder=*/line.databasePath.isEmpty()});
    if (opened == CommandDatabase::Failed) {
        return kExitDatabase;
    }
    // The manual policy is refused before: nobody is there to answer.
    NoReviewer reviewer;
    const ImportReport report = RunImport(database, std::move(*text), line.policy, reviewer);
    if (report.stopped) {
        ReportError(QStringLiteral("导入已终止，未作任何改动。"));
        return kExitDatabase;
    }
    QString closingNote;
    if (opened == CommandDatabase::Created) {
        closingNote = QStringLiteral("（数据库原来不存在，已新建：") + ShownPath(databasePath) +
                      QStringLiteral("）");
    }
    PrintLine(stdout, ImportClosingText(report) + gbk::fromUnicode(closingNote));
    if (!report.written) {
        ReportError(gbk::toUnicode(ImportFailureText(report)));
        return kExitDatabase;
    }
    return kExitOk;
}

}  // namespace kavrun
