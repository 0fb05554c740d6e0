#pragma once

#include <optional>

#include "platform/seams.h"

namespace kavrun {

// The registry's description of an extension, "无格式文件" for the empty
// text, or the upper-cased extension followed by " 文件" when it has none.
Text RegistryDescription(FileTypeRegistry& registry, const Text& extension);

// The registry's own description of a non-empty extension; nothing when the
// registry has none (or the extension is empty).
std::optional<Text> RegisteredDescription(FileTypeRegistry& registry, const Text& extension);
// What stands in for a missing description: "无格式文件" for the empty text,
// else the upper-cased extension followed by " 文件".
Text FallbackDescription(const Text& extension);

}  // namespace kavrun
