/*
 * Reads a file's first bytes only after stat and then fstat on the opened descriptor both show a
 * regular file, turning each refusal or failure into a problem kind rather than an error. The read
 * loops until the limit or end of file, and the bytes are cut to what arrived.
 */
#include "platform/file_head.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <cerrno>

#include "platform/gbk.h"

namespace kavrun {

namespace {

// Whatever is not a regular file, folder, FIFO or socket counts as a device, character and block
// devices alike.
FileHeadProblem ProblemOfKind(mode_t mode) {
    if (S_ISREG(mode)) {
        return FileHeadProblem::None;
    }
    if (S_ISDIR(mode)) {
        return FileHeadProblem::Directory;
    }
    if (S_ISFIFO(mode)) {
        return FileHeadProblem::Fifo;
    }
    if (S_ISSOCK(mode)) {
        return FileHeadProblem::Socket;
    }
    return FileHeadProblem::Device;
}

// Closes the descriptor on every return path of ReadFileHead.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

FileHead ReadFileHead(const std::filesystem::path& file, std::size_t limit) {
    FileHead head;
    // The kind first, so that a device is never opened (opening some has
    // effects of its own) ...
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        // ENOTDIR, where a path component is not a folder, counts as missing too.
        head.problem = errno == ENOENT || errno == ENOTDIR ? FileHeadProblem::Missing
                                                           : FileHeadProblem::Unreadable;
        return head;
    }
    head.problem = ProblemOfKind(status.st_mode);
    if (head.problem != FileHeadProblem::None) {
        return head;
    }
    // ... and again on what was opened, without waiting, in case the path was
    // replaced in between.
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        head.problem = errno == ENOENT ? FileHeadProblem::Missing : FileHeadProblem::Unreadable;
        return head;
    }
    if (::fstat(fd.get(), &status) != 0) {
        head.problem = FileHeadProblem::Unreadable;
        return head;
    }
    head.problem = ProblemOfKind(status.st_mode);
    if (head.problem != FileHeadProblem::None) {
        return head;
    }
    head.bytes.resize(limit);
    std::size_t filled = 0;
    while (filled < limit) {
        const ssize_t got = ::read(fd.get(), head.bytes.data() + filled, limit - filled);
        // A read interrupted by a signal is retried; any other failure drops the bytes already
        // read.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            head.bytes.clear();
            head.problem = FileHeadProblem::Unreadable;
            return head;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    head.bytes.resize(filled);
    return head;
}

Text PathForDisplay(const std::filesystem::path& path) {
    // Decodes the native path bytes with Qt's file-name decoding before converting them to GBK.
    return gbk::fromUnicode(QFile::decodeName(QByteArray::fromStdString(path.native())));
}

}  // namespace kavrun
