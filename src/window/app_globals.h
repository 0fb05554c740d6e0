#pragma once

#include <filesystem>
#include <memory>

#include "inputdlg/input_text_request.h"
#include "web/encyclopedia_cache.h"

namespace kavrun {

// The application-wide records, created before the main window is loaded and
// released by the exit cleanup.
struct AppGlobals {
    EncyclopediaCache encyclopediaCache;
    InputTextRequest inputRequest;
    std::filesystem::path databasePath;
};

// Creates the records; ReleaseGlobals is the exit cleanup on every path.
void AllocateGlobals();
void ReleaseGlobals();
// The records while they exist, or null.
AppGlobals* Globals();

}  // namespace kavrun
