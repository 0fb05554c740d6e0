/*
 * Runs --export. It opens an existing database and refuses a missing one, then formats every
 * record in the exchange or the readable form. It writes the result in the chosen encoding to
 * standard output or to a file. Each failure becomes one message on standard error and exit status
 * 3 or 4.
 */
#include "cli/commands.h"

#include <cerrno>
#include <cstdio>

#include "cli/command_database.h"
#include "cli/console_output.h"
#include "exchange/exchange_text.h"
#include "platform/gbk.h"
#include "platform/text_files.h"

namespace kavrun {

namespace {

// NotARegularFile has its own text, where ENXIO is described as a pipe with no reader. Other
// failures are explained by their errno, and any value not listed falls to the generic read/write
// text.
QString WriteFailureText(const QString& file, const FileWriteResult& result) {
    if (result.failure == FileWriteFailure::NotARegularFile) {
        return QStringLiteral("无法写入：") + file +
               (result.error == ENXIO
                    ? QStringLiteral("（这是一个没有程序在读取的管道，它保持原样）")
                    : QStringLiteral("（这不是普通文件，也不能直接写入，它保持原样）"));
    }
    QString reason;
    switch (result.error) {
        case ENOSPC:
        case EDQUOT:
            reason = QStringLiteral("磁盘空间不足");
            break;
        case EFBIG:
            reason = QStringLiteral("超过了允许的文件大小");
            break;
        case EACCES:
        case EPERM:
        case EROFS:
            reason = QStringLiteral("没有写入的权限");
            break;
        case ENOENT:
        case ENOTDIR:
            reason = QStringLiteral("所在文件夹不存在");
            break;
        default:
            reason = QStringLiteral("读写出错");
            break;
    }
    return QStringLiteral("无法写入文件：") + file + QStringLiteral("（") + reason +
           QStringLiteral("；原有的文件保持不变）");
}

}  // namespace

int RunExportCommand(const CommandLine& line, const std::filesystem::path& databasePath) {
    ExtensionDatabase database;
    // A database that is not there is an error, not an empty export: a
    // mistyped path must not replace a good backup with nothing.
    if (OpenForCommand(database, databasePath, {WhenMissing::Refuse}) == CommandDatabase::Failed) {
        return kExitDatabase;
    }
    const Text text = line.readable ? FormatReadableText(database) : FormatExchangeText(database);
    // The formatted text is in GBK already, so GBK output writes it as it is and only UTF-8 output
    // converts it.
    const std::string bytes = line.encoding == TextEncoding::Gbk ? text : Utf8Of(text);
    if (line.file.isEmpty()) {
        // With no file given, the bytes go to standard output, and a short or failed write gives
        // status 4.
        if (!WriteBytes(stdout, bytes)) {
            ReportError(QStringLiteral("无法写入标准输出。"));
            return kExitFile;
        }
        return kExitOk;
    }
    const FileWriteResult written = WriteTextFile(gbk::fromUnicode(line.file), bytes);
    if (written.failure != FileWriteFailure::None) {
        ReportError(WriteFailureText(line.file, written));
        return kExitFile;
    }
    return kExitOk;
}

}  // namespace kavrun
