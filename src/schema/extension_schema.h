#pragma once

#include <vector>

#include "store/extension_database.h"

namespace kavrun {

// The schema and index the program gives the store: the window's first start
// and the command that creates a database make the same file.
std::vector<FieldDescriptor> ExtensionSchema();
const Text& IndexName();

}  // namespace kavrun
