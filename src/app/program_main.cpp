/*
 * Parses the command line and either runs a console command or starts the window. Console commands
 * return their exit code under a plain core application. Only the window start goes on to create
 * the GUI application, carrying the database path and file taken from the command line.
 */
#include "app/program_main.h"

#include "app/app_icon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

#include "app/application.h"
#include "app/commands.h"
#include "app/console_output.h"
#include "app/database_path.h"
#include "product/version.h"

namespace kavrun {

namespace {

std::filesystem::path PathOf(const QString& path) {
    // The path is converted to the local 8-bit file-name encoding, so std::filesystem sees the
    // system's own bytes.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The database a command works on: --database's, or the usual one (whose
// folder a command does not create).
std::filesystem::path CommandDatabasePath(const CommandLine& line) {
    if (!line.databasePath.isEmpty()) {
        return PathOf(line.databasePath);
    }
    // Without --database, the usual database path is found from the program's folder and the user
    // data folder.
    return FindDatabasePath(PathOf(QCoreApplication::applicationDirPath()), UserDataFolder());
}

int RunCommand(const CommandLine& line) {
    switch (line.command) {
        case Command::Help:
            // Help and Version print directly and always succeed, without needing a database.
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
            // Identify is the only command given no database path.
            return RunIdentifyCommand(line);
        case Command::UsageError:
        case Command::Window:
            break;
    }
    // Only UsageError and Window reach this point. Window is filtered out before RunCommand is
    // called, so line.error is shown as a usage fault with exit code kExitUsage.
    ReportError(line.error + QStringLiteral("\n用 kavrun --help 查看用法。"));
    return kExitUsage;
}

}  // namespace

int ProgramMain(int argc, char** argv) {
    WindowStart start;
    {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("kavrun"));
        const CommandLine line = ParseCommandLine(QCoreApplication::arguments());
        if (line.command != Command::Window) {
            return RunCommand(line);
        }
        if (!line.databasePath.isEmpty()) {
            // start.databasePath is set only when --database was given; otherwise the window start
            // keeps its own default.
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
