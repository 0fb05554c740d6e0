#pragma once

// Whole-file reads and writes of text files the user chose; paths are GBK
// texts as the dialogs give them.

#include <optional>

#include "platform/text.h"

namespace kavrun {

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const Text& path);

// Replaces the file with the bytes at once: a failure leaves the old file whole.
bool WriteFileAtomically(const Text& path, std::string_view bytes);

// The text of a loaded file: the bytes up to the first zero byte, as GBK;
// bytes that are valid UTF-8 holding a non-ASCII character, or that start
// with the UTF-8 byte order mark, are read as UTF-8.
Text DecodeLoadedText(std::string_view bytes);

}  // namespace kavrun
