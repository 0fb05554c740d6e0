#include "platform/text_files.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "platform/gbk.h"

namespace kavrun {

namespace {

std::string NativeName(const Text& path) {
    const QByteArray name = QFile::encodeName(gbk::toUnicode(path));
    return std::string(name.constData(), static_cast<std::size_t>(name.size()));
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reads the `before.st_size` bytes the file had when it was opened, and one
// more to see that it did not grow.
FileReadFailure ReadAsItWas(int fd, const struct stat& before, std::string& bytes) {
    const auto expected = static_cast<std::size_t>(before.st_size);
    try {
        bytes.resize(expected + 1);
    } catch (const std::bad_alloc&) {
        return FileReadFailure::OutOfMemory;
    } catch (const std::length_error&) {
        return FileReadFailure::OutOfMemory;
    }
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return FileReadFailure::CannotRead;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    struct stat after {};
    if (::fstat(fd, &after) != 0) {
        return FileReadFailure::CannotRead;
    }
    if (filled != expected || after.st_size != before.st_size ||
        !SameTime(after.st_mtim, before.st_mtim)) {
        return FileReadFailure::ChangedWhileRead;
    }
    bytes.resize(expected);
    return FileReadFailure::None;
}

// Every byte, through short writes and interruptions.
bool WriteAll(int fd, std::string_view bytes) {
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), std::min(bytes.size(), kChunk));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (put == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

FileWriteResult Failed(FileWriteFailure failure, int error) {
    return {failure, error};
}

// A new, unpredictable name beside the target; the umask applies to it as to
// any new file.
int CreateSiblingFile(const std::string& folder, std::string& name) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".kavrun-%x-%x-%llx",
                      static_cast<unsigned>(::getpid()), ++counter,
                      static_cast<unsigned long long>(now));
        name = folder + "/" + suffix;
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Writes a complete copy beside the file, puts it on the disk, and only then
// renames it over the file: a reader sees the old bytes or the new ones.
FileWriteResult ReplaceRegularFile(const std::string& target, const struct stat* existing,
                                   std::string_view bytes) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : target.substr(0, slash);
    std::string temporary;
    const int fd = CreateSiblingFile(folder, temporary);
    if (fd < 0) {
        return Failed(FileWriteFailure::CannotWrite, errno);
    }
    bool written = true;
    if (existing != nullptr) {
        // Its owner where this user may keep it (root may), and its
        // permissions always: a private file never becomes readable to others.
        [[maybe_unused]] const int owned = ::fchown(fd, existing->st_uid, existing->st_gid);
        written = ::fchmod(fd, existing->st_mode & 07777) == 0;
    }
    written = written && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return Failed(FileWriteFailure::CannotWrite, error);
    }
    // The rename itself on the disk; the new bytes are there already.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return {};
}

// A terminal, /dev/null or a pipe is written as it is. A pipe that nobody
// reads is refused at once rather than waited for.
FileWriteResult WriteInPlace(const std::string& target, const struct stat& status,
                             std::string_view bytes) {
    if (!S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode)) {
        return Failed(FileWriteFailure::NotARegularFile, 0);
    }
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return Failed(
            errno == ENXIO ? FileWriteFailure::NotARegularFile : FileWriteFailure::CannotWrite,
            errno);
    }
    struct stat opened {};
    // Still the same node: one swapped in meanwhile is not written over.
    if (::fstat(fd, &opened) != 0 || opened.st_dev != status.st_dev ||
        opened.st_ino != status.st_ino ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return Failed(FileWriteFailure::NotARegularFile, 0);
    }
    bool written = WriteAll(fd, bytes);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    return written ? FileWriteResult{} : Failed(FileWriteFailure::CannotWrite, error);
}

}  // namespace

FileReadResult ReadWholeFile(const Text& path, long long limit) {
    const std::string name = NativeName(path);
    struct stat status {};
    // Look before opening: opening a named pipe or a device can block or act.
    if (::stat(name.c_str(), &status) != 0) {
        return {{}, FileReadFailure::CannotRead};
    }
    if (!S_ISREG(status.st_mode)) {
        return {{}, FileReadFailure::NotARegularFile};
    }
    // O_NONBLOCK: should the path have been replaced by a pipe meanwhile.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return {{}, FileReadFailure::CannotRead};
    }
    FileReadResult result;
    if (::fstat(fd, &status) != 0) {
        result.failure = FileReadFailure::CannotRead;
    } else if (!S_ISREG(status.st_mode)) {
        result.failure = FileReadFailure::NotARegularFile;
    } else if (status.st_size > limit) {
        result.failure = FileReadFailure::TooLarge;
    } else {
        result.failure = ReadAsItWas(fd, status, result.bytes);
    }
    ::close(fd);
    if (result.failure != FileReadFailure::None) {
        std::string().swap(result.bytes);
    }
    return result;
}

FileWriteResult WriteTextFile(const Text& path, std::string_view bytes) {
    std::string target = NativeName(path);
    if (target.empty()) {
        return Failed(FileWriteFailure::CannotWrite, ENOENT);
    }
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) {
        const int error = errno;
        struct stat link {};
        // A link to nothing is not followed into a new file somewhere else.
        if (error != ENOENT || ::lstat(target.c_str(), &link) == 0) {
            return Failed(FileWriteFailure::CannotWrite, error);
        }
        return ReplaceRegularFile(target, nullptr, bytes);
    }
    if (!S_ISREG(status.st_mode)) {
        return WriteInPlace(target, status, bytes);
    }
    // Through a link, the file it names is replaced and the link stays.
    if (char* real = ::realpath(target.c_str(), nullptr)) {
        target = real;
        std::free(real);
    } else {
        return Failed(FileWriteFailure::CannotWrite, errno);
    }
    return ReplaceRegularFile(target, &status, bytes);
}

bool WriteFileAtomically(const Text& path, std::string_view bytes) {
    return WriteTextFile(path, bytes).failure == FileWriteFailure::None;
}

}  // namespace kavrun
