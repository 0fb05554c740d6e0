#pragma once

#include <filesystem>
#include <functional>

#include "platform/seams.h"
#include "store/extension_database.h"

namespace kavrun {

struct StartupContext {
    ExtensionDatabase& database;
    std::filesystem::path databasePath;
    MessageBoxes& messages;
    TextBox& annotationBox;
    Clock& clock;
    std::function<void()> putTrayIcon;
};

// The main window's created handler: opens the database (creating it when
// missing, keeping a damaged file aside), purges it, builds the index, shows
// the help text and puts the tray icon. False after a fatal warning: the
// program then ends.
bool InitialiseMainWindow(StartupContext& context);

// Where a damaged database file is kept: beside it, with the time appended.
std::filesystem::path KeptAsidePath(const std::filesystem::path& databasePath,
                                    const Text& timestamp);

}  // namespace kavrun
