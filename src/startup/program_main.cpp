#include "startup/program_main.h"

#include <QCoreApplication>
#include <QFile>

#include "cli/run_command.h"
#include "startup/database_path.h"
#include "startup/window_module.h"

namespace kavrun {

namespace {

std::filesystem::path PathOf(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

std::filesystem::path ProgramFolder() {
    return PathOf(QCoreApplication::applicationDirPath());
}

// The database a command works on: --database's, or the usual one (whose
// folder a command does not create).
std::filesystem::path CommandDatabasePath(const CommandLine& line) {
    if (!line.databasePath.isEmpty()) {
        return PathOf(line.databasePath);
    }
    return FindDatabasePath(ProgramFolder(), UserDataFolder());
}

// The window's database: --database's, or the usual one, whose folder is made
// as at the first start.
std::filesystem::path WindowDatabasePath(const CommandLine& line) {
    if (!line.databasePath.isEmpty()) {
        return PathOf(line.databasePath);
    }
    return DatabasePath(ProgramFolder(), UserDataFolder());
}

}  // namespace

int ProgramMain(int argc, char** argv) {
    std::filesystem::path databasePath;
    QString file;
    {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("kavrun"));
        const CommandLine line = ParseCommandLine(QCoreApplication::arguments());
        if (line.command != Command::Window) {
            return RunCommand(line, CommandDatabasePath(line));
        }
        databasePath = WindowDatabasePath(line);
        file = line.file;
    }
    return RunWindowModule(argc, argv, databasePath, file);
}

}  // namespace kavrun
