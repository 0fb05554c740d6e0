#pragma once

// The export to the clipboard: every record in the form asked for, with the
// cursor put back afterwards. It asks nothing and tells nothing itself: the
// caller asks for the form and tells how it ended.

#include "platform/seams.h"
#include "store/extension_database.h"

namespace kavrun {

enum class ExportForm {
    Readable,  // easy to read, not read back by the import
    Exchange,  // the form the import reads
};

enum class ExportEnd {
    Placed,            // the clipboard holds the text
    ClipboardRefused,  // the clipboard did not take it (another program may hold it)
};

ExportEnd CopyRecordsToClipboard(ExtensionDatabase& database, ExportForm form,
                                 Clipboard& clipboard);

// The export's own words: the Yes/No/Cancel question for the form (Yes the
// readable form, No the exchange form, Cancel nothing), and what is told at
// the end.
const Text& ExportFormQuestion();
Text ExportEndText(ExportEnd end);

}  // namespace kavrun
