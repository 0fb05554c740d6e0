#pragma once

#include "platform/seams.h"

namespace kavrun {

// The registry's description of an extension, "无格式文件" for the empty
// text, or the upper-cased extension followed by " 文件" when it has none.
Text RegistryDescription(FileTypeRegistry& registry, const Text& extension);

}  // namespace kavrun
