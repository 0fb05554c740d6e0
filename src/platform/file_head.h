#pragma once

// The first bytes of a file the user named, read without ever blocking: only
// a regular file is opened for reading, so a FIFO, a device or a socket is
// refused before anything reads from it.

#include <filesystem>
#include <string>

#include "platform/text.h"

namespace kavrun {

enum class FileHeadProblem {
    None,
    Missing,     // nothing at the path (or a link to nothing)
    Directory,   // a folder
    Fifo,        // a named pipe: a read could wait for ever
    Device,      // a character or block device
    Socket,      // a local socket
    Unreadable,  // no permission, or the read failed
};

struct FileHead {
    FileHeadProblem problem = FileHeadProblem::None;
    std::string bytes;  // at most the limit asked for
};

FileHead ReadFileHead(const std::filesystem::path& file, std::size_t limit);

// The path or a file's name as the program shows it (GBK).
Text PathForDisplay(const std::filesystem::path& path);

}  // namespace kavrun
