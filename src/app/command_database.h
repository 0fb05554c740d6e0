#pragma once

#include <filesystem>

#include "store/extension_database.h"

namespace kavrun {

enum class CommandDatabase {
    Opened,
    Missing,  // no file yet: it reads as an empty database
    Failed,   // said so on standard error
};

// Opens the database for a command that runs without a window, beside a
// window that may have it open: it is never created, purged, repaired or
// kept aside here. A missing file is an error (said so) unless
// `missingReadsAsEmpty`. `withIndex` attaches the index, bringing its file
// up to date if another copy left it behind (it holds nothing the records
// do not).
CommandDatabase OpenForCommand(ExtensionDatabase& database, const std::filesystem::path& path,
                               bool missingReadsAsEmpty, bool withIndex);

}  // namespace kavrun
