#include "startup/program_main.h"

#include "window/app_icon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>

#include "cli/run_command.h"
#include "startup/database_path.h"
#include "window/application.h"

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

}  // namespace

int ProgramMain(int argc, char** argv) {
    WindowStart start;
    {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("kavrun"));
        const CommandLine line = ParseCommandLine(QCoreApplication::arguments());
        if (line.command != Command::Window) {
            return RunCommand(line, CommandDatabasePath(line));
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
