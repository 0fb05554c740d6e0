#pragma once

// Whole-file reads and writes of text files the user chose; paths are GBK
// texts as the dialogs give them.

#include <string>
#include <string_view>

#include "platform/text.h"

namespace kavrun {

// Files loaded whole are held in memory twice over while they are converted.
constexpr long long kLoadedFileSizeLimit = 64LL * 1024 * 1024;

enum class FileReadFailure {
    None,
    CannotRead,        // missing, no permission, an I/O error
    NotARegularFile,   // a folder, a named pipe, a device, a socket
    TooLarge,          // beyond the limit
    ChangedWhileRead,  // its size or time stamp moved while it was read
    OutOfMemory,       // no room for its bytes
};

struct FileReadResult {
    std::string bytes;
    FileReadFailure failure = FileReadFailure::None;
};

// The bytes of a regular file up to the size limit, exactly as they were when
// its size was taken: a file that grows, shrinks or is rewritten meanwhile is
// a failure, never a short or mixed read. Never blocks on what is not a
// regular file: such a path is not even opened for reading.
FileReadResult ReadWholeFile(const Text& path, long long limit = kLoadedFileSizeLimit);

enum class FileWriteFailure {
    None,
    CannotWrite,      // no room, no permission, no such folder, an I/O error
    NotARegularFile,  // a folder, a socket, a block device, a pipe nobody reads
};

struct FileWriteResult {
    FileWriteFailure failure = FileWriteFailure::None;
    int error = 0;  // the system's error number, when there is one
};

// Writes the bytes as the file's whole content. A regular file (or a new one)
// is replaced only by a complete copy that has reached the disk, so a failure
// anywhere, a full disk included, leaves the old file byte for byte; its
// permissions carry over. A character device or a named pipe that a reader
// holds open is written in place and stays what it was; anything else that is
// not a regular file is refused untouched.
FileWriteResult WriteTextFile(const Text& path, std::string_view bytes);

// WriteTextFile, as a flag.
bool WriteFileAtomically(const Text& path, std::string_view bytes);

}  // namespace kavrun
