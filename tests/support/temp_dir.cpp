/*
 * Creates a fresh temporary folder that is removed with its contents, and makes sparse files.
 */
#include "support/temp_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace kavrun::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavrun-test-XXXXXX").string();
    // mkdtemp fills in the X's in place; on failure `path_` stays empty.
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

TempDir::~TempDir() {
    std::error_code error;
    // The error_code form keeps a failed removal from throwing in a destructor.
    std::filesystem::remove_all(path_, error);
}

bool MakeSparseFile(const std::filesystem::path& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        return false;
    }
    // Extending with ftruncate writes no data, so the file's size needs no disk blocks.
    const bool sized = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return sized;
}

}  // namespace kavrun::testing
