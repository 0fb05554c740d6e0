#include "startup/database_path.h"

#include <cstdlib>
#include <system_error>

namespace kavrun {

std::filesystem::path DatabaseFileName() {
    return std::filesystem::path(u8"澈岚扩展名查询.edb");
}

std::filesystem::path DatabasePath(const std::filesystem::path& programFolder,
                                   const std::filesystem::path& userDataFolder) {
    const std::filesystem::path path = FindDatabasePath(programFolder, userDataFolder);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    return path;
}

std::filesystem::path FindDatabasePath(const std::filesystem::path& programFolder,
                                       const std::filesystem::path& userDataFolder) {
    // Beside the program only where a database is already kept that way, so a
    // build folder or an installed program's folder never holds the records.
    std::error_code error;
    if (!programFolder.empty() &&
        std::filesystem::is_regular_file(programFolder / DatabaseFileName(), error)) {
        return programFolder / DatabaseFileName();
    }
    return userDataFolder / DatabaseFileName();
}

std::filesystem::path UserDataFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return std::filesystem::path(dataHome) / "kavrun";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/tmp") / ".local/share/kavrun";
}

}  // namespace kavrun
