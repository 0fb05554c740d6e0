/*
 * Purges deleted records before closing the database.
 */
#include "window/window_close.h"

namespace kavrun {

void FinishMainWindow(ExtensionDatabase& database) {
    database.PurgeDeleted();
    database.Close();
}

}  // namespace kavrun
