#pragma once

#include "store/extension_database.h"

namespace kavrun {

// The user closed the main window: purge and close; results are not looked at.
void FinishMainWindow(ExtensionDatabase& database);

}  // namespace kavrun
