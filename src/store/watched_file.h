#pragma once

// Whether a path still names the file a connection opened. A sync tool, a
// backup restored with `mv` or a delete puts another file (or none) at the
// path while the connection goes on reading and writing the old one, which
// is lost when the program ends. The path's device and inode, compared with
// those recorded at the open, tell it with one stat; the open connection
// keeps the old inode alive, so its number cannot be handed to a new file.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace kavrun::store {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What the path names now; nothing when it names no file.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

enum class PathFinding { Same, Replaced, Missing };

class WatchedFile {
  public:
    WatchedFile() = default;
    // `before` is what the path named before the file was opened: only when
    // it names the same file after the open is it known which one was
    // opened. When not, the next look reports the file replaced, which costs
    // one needless re-open at worst.
    WatchedFile(std::filesystem::path path, const std::optional<FileIdentity>& before);

    const std::filesystem::path& path() const { return path_; }
    PathFinding look() const;

  private:
    std::filesystem::path path_;
    std::optional<FileIdentity> opened_;
};

// Reads look at the path at most once per interval, so that a lookup costs
// no system call; a zero interval looks every time.
class LookInterval {
  public:
    explicit LookInterval(std::chrono::milliseconds interval = {}) : interval_(interval) {}
    // True when a look is due; the next interval starts then.
    bool due();
    // A look made anyway (before a change) starts the next interval too.
    void looked();

  private:
    std::chrono::milliseconds interval_;
    std::chrono::steady_clock::time_point next_{};
};

}  // namespace kavrun::store
