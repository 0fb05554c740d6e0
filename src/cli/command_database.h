#pragma once

#include <filesystem>

#include "store/extension_database.h"

namespace kavrun {

enum class CommandDatabase {
    Opened,
    Created,  // there was none: made as the window makes it at its first start
    Missing,  // no file yet: it reads as an empty database
    Failed,   // said so on standard error
};

// What a command makes of a database file that does not exist.
enum class WhenMissing {
    ReadAsEmpty,  // left closed (--lookup)
    Refuse,       // an error (--export: a mistyped path must not pass for an empty database)
    Create,       // created (--import)
};

struct CommandDatabaseUse {
    WhenMissing whenMissing = WhenMissing::Refuse;
    // Attach the index, bringing its file up to date if another copy left it
    // behind (it holds nothing the records do not).
    bool withIndex = false;
    // The usual place, whose folder is made when missing as the window makes
    // it; a database named on the command line must be in a folder that exists.
    bool mayCreateFolder = false;
};

// Opens the database for a command that runs without a window, beside a
// window that may have it open: an existing file is never purged, repaired or
// kept aside here. A missing one is created only with WhenMissing::Create,
// with the schema and the index the window gives it; where it cannot be
// created, nothing is left behind.
CommandDatabase OpenForCommand(ExtensionDatabase& database, const std::filesystem::path& path,
                               const CommandDatabaseUse& use);

}  // namespace kavrun
