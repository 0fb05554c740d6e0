#pragma once

// The window lives in a module of its own that only the window's start loads,
// so a command starts on Qt Core alone.

#include <QString>

#include <filesystem>

namespace kavrun {

// Where the window module is for the executable at `executable`: at the place
// the installation gives it relative to the program (the build folder has the
// same layout). Never a search: not PATH, the working folder or the
// environment.
std::filesystem::path WindowModuleBeside(const std::filesystem::path& executable);

// The running executable's own file, as the kernel names it.
std::filesystem::path RunningExecutable();

// Loads the module beside the running executable and runs the window; its exit
// status. A module that cannot be loaded is a message on standard error and a
// non-zero status.
int RunWindowModule(int argc, char** argv, const std::filesystem::path& databasePath,
                    const QString& file);

// The status when the window module cannot be loaded.
constexpr int kExitNoWindowModule = 5;

}  // namespace kavrun
