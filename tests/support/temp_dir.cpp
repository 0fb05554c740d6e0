#include "support/temp_dir.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace kavrun::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavrun-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

TempDir::~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

}  // namespace kavrun::testing
