#include "platform/text_files.h"

#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/gbk.h"

namespace kavrun {

namespace {

QString FileName(const Text& path) {
    return gbk::toUnicode(path);
}

// Reads to the end; the file may have grown since its size was taken.
FileReadFailure ReadUpToLimit(int fd, std::size_t expectedSize, long long limit,
                              std::string& bytes) {
    bytes.resize(expectedSize + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > static_cast<std::size_t>(limit)) {
                return FileReadFailure::TooLarge;
            }
            bytes.resize(std::min(bytes.size() * 2, static_cast<std::size_t>(limit) + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return FileReadFailure::CannotRead;
        }
        if (got == 0) {
            bytes.resize(filled);
            return FileReadFailure::None;
        }
        filled += static_cast<std::size_t>(got);
    }
}

}  // namespace

FileReadResult ReadWholeFile(const Text& path, long long limit) {
    const QByteArray name = QFile::encodeName(FileName(path));
    struct stat status {};
    // Look before opening: opening a named pipe or a device can block or act.
    if (::stat(name.constData(), &status) != 0) {
        return {{}, FileReadFailure::CannotRead};
    }
    if (!S_ISREG(status.st_mode)) {
        return {{}, FileReadFailure::NotARegularFile};
    }
    // O_NONBLOCK: should the path have been replaced by a pipe meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
        result.failure =
            ReadUpToLimit(fd, static_cast<std::size_t>(status.st_size), limit, result.bytes);
    }
    ::close(fd);
    if (result.failure != FileReadFailure::None) {
        result.bytes.clear();
    }
    return result;
}

bool WriteFileAtomically(const Text& path, std::string_view bytes) {
    QSaveFile file(FileName(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace kavrun
