#pragma once

#include "platform/seams.h"
#include "store/extension_database.h"

namespace kavrun {

// What the lookup reads and writes when the extension box changes.
struct LookupContext {
    ExtensionDatabase& database;
    TextBox& extensionBox;
    TextBox& annotationBox;
    FileTypeRegistry& registry;
};

// Which of its texts the lookup showed.
enum class LookupOutcome {
    HelpText,    // "?" was typed
    Stored,      // the record's annotation
    Registered,  // not stored: the registry's description
    Unknown,     // not stored, and the registry has none: the fallback text
};

// Shows the stored annotation of the typed extension and makes its record
// current; otherwise shows the registry's description and puts the cursor
// back; "?" shows the help text.
LookupOutcome ExtensionLookup(LookupContext& context);

}  // namespace kavrun
