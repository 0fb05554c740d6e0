/*
 * Tells whether a path still names the file that was opened by comparing the device and inode from
 * stat, and spaces such checks out in time.
 */
#include "store/watched_file.h"

#include <sys/stat.h>

namespace kavrun::store {

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{status.st_dev, status.st_ino};
}

WatchedFile::WatchedFile(std::filesystem::path path, const std::optional<FileIdentity>& before)
    : path_(std::move(path)) {
    const std::optional<FileIdentity> after = IdentityOf(path_);
    // When the path named nothing before the open, or something else after it, the opened identity
    // stays empty, so look reports Replaced whenever any file is at the path.
    if (before && after == before) {
        opened_ = after;
    }
}

PathFinding WatchedFile::look() const {
    const std::optional<FileIdentity> now = IdentityOf(path_);
    if (!now) {
        return PathFinding::Missing;
    }
    return now == opened_ ? PathFinding::Same : PathFinding::Replaced;
}

bool LookInterval::due() {
    if (interval_.count() <= 0) {
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) {
        return false;
    }
    next_ = now + interval_;
    return true;
}

void LookInterval::looked() {
    if (interval_.count() > 0) {
        next_ = std::chrono::steady_clock::now() + interval_;
    }
}

}  // namespace kavrun::store
