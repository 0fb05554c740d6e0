#pragma once

#include <sys/types.h>

#include <filesystem>

namespace kavrun::testing {

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
};

// Makes `path` a file of `size` bytes that takes no room on disk.
bool MakeSparseFile(const std::filesystem::path& path, off_t size);

}  // namespace kavrun::testing
