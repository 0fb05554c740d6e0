#include "startup/program_main.h"

#include "window/app_icon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

#include <new>

#include "window/application.h"
#include "cli/commands.h"
#include "cli/console_output.h"
#include "startup/database_path.h"
#include "product/version.h"

namespace kavrun {

namespace {

std::filesystem::path PathOf(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The database a command works on: --database's, or the usual one (whose
// folder a command does not create).
std::filesystem::path CommandDatabasePath(const CommandLine& line) {
    if (!line.databasePath.isEmpty()) {
        return PathOf(line.databasePath);
    }
    return FindDatabasePath(PathOf(QCoreApplication::applicationDirPath()), UserDataFolder());
}

int RunCommand(const CommandLine& line) {
    switch (line.command) {
        case Command::Help:
            WriteBytes(stdout, UsageText().toStdString());
            return kExitOk;
        case Command::Version:
            WriteBytes(stdout, "kavrun " KAVRUN_VERSION "\n");
            return kExitOk;
        case Command::Lookup:
            return RunLookupCommand(line, CommandDatabasePath(line));
        case Command::Export:
            return RunExportCommand(line, CommandDatabasePath(line));
        case Command::Import:
            return RunImportCommand(line, CommandDatabasePath(line));
        case Command::Identify:
            return RunIdentifyCommand(line);
        case Command::UsageError:
        case Command::Window:
            break;
    }
    ReportError(line.error + QStringLiteral("\n用 kavrun --help 查看用法。"));
    return kExitUsage;
}

// Memory that runs out is a message and a status, never an abort: what was
// not finished is not in the database (its transaction rolls back) nor in a
// file (only a complete copy replaces one).
int RunCommandWithinMemory(const CommandLine& line) {
    try {
        return RunCommand(line);
    } catch (const std::bad_alloc&) {
        ReportError(
            QStringLiteral("内存不足，命令未能完成；没有完成的写入不会留在数据库或文件中。"));
        return kExitFile;
    }
}

}  // namespace

int ProgramMain(int argc, char** argv) {
    WindowStart start;
    {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("kavrun"));
        const CommandLine line = ParseCommandLine(QCoreApplication::arguments());
        if (line.command != Command::Window) {
            return RunCommandWithinMemory(line);
        }
        if (!line.databasePath.isEmpty()) {
            start.databasePath = PathOf(line.databasePath);
        }
        start.file = line.file;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavrun"));
    UseProgramIdentity();
    return RunProgram(start);
}

}  // namespace kavrun
