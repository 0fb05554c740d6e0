#pragma once

// Whole-file reads and writes of text files the user chose; paths are GBK
// texts as the dialogs give them.

#include <string>

#include "platform/text.h"

namespace kavrun {

// Files loaded whole are held in memory twice over while they are converted.
constexpr long long kLoadedFileSizeLimit = 64LL * 1024 * 1024;

enum class FileReadFailure {
    None,
    CannotRead,       // missing, no permission, an I/O error
    NotARegularFile,  // a folder, a named pipe, a device, a socket
    TooLarge,         // beyond the limit
};

struct FileReadResult {
    std::string bytes;
    FileReadFailure failure = FileReadFailure::None;
};

// The bytes of a regular file up to the size limit. Never blocks on what is
// not a regular file: such a path is not even opened for reading.
FileReadResult ReadWholeFile(const Text& path, long long limit = kLoadedFileSizeLimit);

// Replaces the file with the bytes at once: a failure leaves the old file whole.
bool WriteFileAtomically(const Text& path, std::string_view bytes);

}  // namespace kavrun
