#pragma once

#include <filesystem>

#include "cli/command_line.h"

namespace kavrun {

// Runs a command line that asks for no window (Command::Window is a usage
// error here) on `databasePath`, the database the command works on; returns
// the exit status. Memory that runs out is a message and a status, never an
// abort.
int RunCommand(const CommandLine& line, const std::filesystem::path& databasePath);

}  // namespace kavrun
