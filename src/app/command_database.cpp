/*
 * Opens the extension database for a command that runs without a window and turns each
 * StoreProblem into a Chinese message sent through ReportError. OpenForCommand opens the file
 * first and, when asked, then attaches the case- and space-insensitive index on the first schema
 * field. Any failure is reported and returns Failed; if the file was already open, it is closed
 * first. A missing file returns Missing with no message when the caller lets it read as empty.
 */
#include "app/command_database.h"

#include "app/console_output.h"
#include "app/startup.h"

namespace kavrun {

namespace {

// Builds the message from the problem kind and the path as ShownPath shows it; any kind not listed
// gets the general read/write error.
QString ProblemText(StoreProblem problem, const std::filesystem::path& path) {
    const QString shown = ShownPath(path);
    switch (problem) {
        case StoreProblem::Missing:
            return QStringLiteral("数据库文件不存在：") + shown +
                   QStringLiteral(
                       "（命令不会新建数据库：请先启动一次本程序的窗口，"
                       "或用 --database 指定一个已有的数据库）");
        case StoreProblem::Damaged:
            return QStringLiteral("数据库文件已损坏，或不是本程序的数据库，未作任何改动：") +
                   shown + QStringLiteral("（启动窗口时会把它原样保留在旁边并新建一个空的数据库）");
        case StoreProblem::Busy:
            return QStringLiteral("数据库文件正被另一个程序锁定，未作任何改动，请稍后再试：") +
                   shown;
        case StoreProblem::NotWritable:
            return QStringLiteral(
                       "无法以写入方式打开数据库文件（该文件或其所在文件夹不可写），"
                       "未作任何改动：") +
                   shown;
        default:
            return QStringLiteral("无法打开数据库文件（读写出错），未作任何改动：") + shown;
    }
}

}  // namespace

CommandDatabase OpenForCommand(ExtensionDatabase& database, const std::filesystem::path& path,
                               bool missingReadsAsEmpty, bool withIndex) {
    if (!database.Open(path)) {
        const StoreProblem problem = database.LastProblem();
        // A missing file is silent only when the caller reads it as empty; otherwise it is
        // reported like any other problem.
        if (problem == StoreProblem::Missing && missingReadsAsEmpty) {
            return CommandDatabase::Missing;
        }
        ReportError(ProblemText(problem, path));
        return CommandDatabase::Failed;
    }
    if (withIndex &&
        !database.CreateIndex(IndexName(), IgnoreCase | IgnoreSpaces, ExtensionSchema()[0].name)) {
        const StoreProblem problem = database.LastProblem();
        // An index failure reuses the locked-file message only when the file is busy; every other
        // index failure gets its own message.
        ReportError(problem == StoreProblem::Busy
                        ? ProblemText(problem, path)
                        : QStringLiteral("无法建立数据库的索引，未作任何改动：") + ShownPath(path));
        // Closed before Failed is returned, so the caller never holds a half-opened database.
        database.Close();
        return CommandDatabase::Failed;
    }
    return CommandDatabase::Opened;
}

}  // namespace kavrun
