#pragma once

// Standard output and standard error of the commands that run without a
// window: the program's GBK texts go out in UTF-8.

#include <QString>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace kavrun {

std::string Utf8Of(const Text& text);

// True when every byte was written and flushed.
bool WriteBytes(std::FILE* stream, std::string_view bytes);

// The text in UTF-8 and a line break.
bool PrintLine(std::FILE* stream, const Text& text);

// "kavrun: " + the message, on standard error.
void ReportError(const QString& message);

// A path as the messages show it.
QString ShownPath(const std::filesystem::path& path);

}  // namespace kavrun
