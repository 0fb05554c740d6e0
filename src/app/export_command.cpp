/*
 * Writes the whole extension database as text, to standard output or to a named file, and turns
 * each outcome into an exit code. The database is opened without its index, and a missing database
 * counts as empty, not as an error. The text is either readable or exchange format, and is encoded
 * as GBK or UTF-8.
 */
#include "app/commands.h"

#include <cstdio>

#include "app/command_database.h"
#include "app/console_output.h"
#include "exchange/exchange_text.h"
#include "platform/gbk.h"
#include "platform/text_files.h"

namespace kavrun {

int RunExportCommand(const CommandLine& line, const std::filesystem::path& databasePath) {
    ExtensionDatabase database;
    const CommandDatabase opened =
        OpenForCommand(database, databasePath,
                       /*missingReadsAsEmpty=*/true, /*withIndex=*/false);
    if (opened == CommandDatabase::Failed) {
        return kExitDatabase;
    }
    Text text;
    if (opened == CommandDatabase::Opened) {
        // Any outcome other than Opened leaves the text empty, so an empty export is still
        // written.
        text = line.readable ? FormatReadableText(database) : FormatExchangeText(database);
    }
    // The program's text already holds GBK bytes, so only the UTF-8 choice needs converting.
    const std::string bytes = line.encoding == TextEncoding::Gbk ? text : Utf8Of(text);
    if (line.file.isEmpty()) {
        if (!WriteBytes(stdout, bytes)) {
            ReportError(QStringLiteral("无法写入标准输出。"));
            return kExitFile;
        }
        return kExitOk;
    }
    // The file name is passed as GBK bytes. If the write fails, the message says that the existing
    // file was left unchanged.
    if (!WriteFileAtomically(gbk::fromUnicode(line.file), bytes)) {
        ReportError(QStringLiteral("无法写入文件：") + line.file +
                    QStringLiteral("（原有的文件保持不变）"));
        return kExitFile;
    }
    return kExitOk;
}

}  // namespace kavrun
