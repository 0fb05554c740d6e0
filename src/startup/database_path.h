#pragma once

#include <filesystem>

namespace kavrun {

// The database file's name, "澈岚扩展名查询.edb".
std::filesystem::path DatabaseFileName();

// Beside the program when a database file is already there (the portable
// use); otherwise in the desktop's per-user data folder, created when missing.
std::filesystem::path DatabasePath(const std::filesystem::path& programFolder,
                                   const std::filesystem::path& userDataFolder);
// The same place, without creating the folder (for the commands that never
// create a database).
std::filesystem::path FindDatabasePath(const std::filesystem::path& programFolder,
                                       const std::filesystem::path& userDataFolder);

// $XDG_DATA_HOME/kavrun, or ~/.local/share/kavrun.
std::filesystem::path UserDataFolder();

}  // namespace kavrun
