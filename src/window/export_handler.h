#pragma once

// The export button of the main window: the form asked in a message box, the
// end told in another. The export itself knows neither.

#include "exchange/export_records.h"

namespace kavrun {

struct ExportContext {
    ExtensionDatabase& database;
    MessageBoxes& messages;
    Clipboard& clipboard;
};

// Asks for the form, puts every record on the clipboard in it, and says so
// only when the clipboard holds the text; closing the question copies nothing.
void ExportRecords(ExportContext& context);

}  // namespace kavrun
