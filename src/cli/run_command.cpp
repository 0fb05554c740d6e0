/*
 * Dispatches a parsed command line to the handler of its command and returns that handler's exit
 * status; help and version are written straight to standard output. An allocation that runs out
 * anywhere below is caught at the top and reported, so the process exits with a status instead of
 * terminating.
 */
#include "cli/run_command.h"

#include <new>

#include "cli/commands.h"
#include "cli/console_output.h"
#include "product/version.h"

namespace kavrun {

namespace {

int RunOneCommand(const CommandLine& line, const std::filesystem::path& databasePath) {
    switch (line.command) {
        case Command::Help:
            WriteBytes(stdout, UsageText().toStdString());
            return kExitOk;
        case Command::Version:
            WriteBytes(stdout, "kavrun " KAVRUN_VERSION "\n");
            return kExitOk;
        case Command::Lookup:
            return RunLookupCommand(line, databasePath);
        case Command::Export:
            return RunExportCommand(line, databasePath);
        case Command::Import:
            return RunImportCommand(line, databasePath);
        case Command::Identify:
            return RunIdentifyCommand(line);
        // A window request cannot run here, so it joins the usage error in the message below.
        case Command::UsageError:
        case Command::Window:
            break;
    }
    ReportError(line.error + QStringLiteral("\n用 kavrun --help 查看用法。"));
    return kExitUsage;
}

}  // namespace

int RunCommand(const CommandLine& line, const std::filesystem::path& databasePath) {
    // What was not finished is not in the database (its transaction rolls
    // back) nor in a file (only a complete copy replaces one).
    try {
        return RunOneCommand(line, databasePath);
    } catch (const std::bad_alloc&) {
        ReportError(
            QStringLiteral("内存不足，命令未能完成；没有完成的写入不会留在数据库或文件中。"));
        // Running out of memory shares the file-error status.
        return kExitFile;
    }
}

}  // namespace kavrun
