#pragma once

#include "platform/seams.h"
#include "store/extension_database.h"

namespace kavrun {

struct ExportContext {
    ExtensionDatabase& database;
    MessageBoxes& messages;
    Clipboard& clipboard;
};

// Asks for the form, puts every record on the clipboard in it, and puts the
// cursor back; says so only when the clipboard holds the text.
void ExportRecords(ExportContext& context);

}  // namespace kavrun
