#pragma once

#include <filesystem>

#include "cli/command_line.h"

namespace kavrun {

// The commands that run without a window; each returns its exit status.

// Prints what the annotation box would show for the extension.
int RunLookupCommand(const CommandLine& line, const std::filesystem::path& databasePath);
// Writes all records in the exchange or the readable form.
int RunExportCommand(const CommandLine& line, const std::filesystem::path& databasePath);
// Merges an exchange-form file as the import does, without questions.
int RunImportCommand(const CommandLine& line, const std::filesystem::path& databasePath);
// Prints what each file is by its content, as the window tells it.
int RunIdentifyCommand(const CommandLine& line);

}  // namespace kavrun
