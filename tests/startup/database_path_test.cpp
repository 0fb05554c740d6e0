#include "startup/database_path.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace kavrun::testing {
namespace {

// The records never land in a build folder or an installed program's folder:
// beside the program only where a database is already kept that way.
TEST(DatabasePath, TheUserFolderUnlessADatabaseIsBesideTheProgram) {
    TempDir dir;
    const std::filesystem::path program = dir / "bin";
    std::filesystem::create_directories(program);
    EXPECT_EQ(DatabasePath(program, dir / "user" / "kavrun"),
              dir / "user" / "kavrun" / DatabaseFileName());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "user" / "kavrun"));
    EXPECT_FALSE(std::filesystem::exists(program / DatabaseFileName()));

    std::ofstream(program / DatabaseFileName()) << "kept beside the program";
    EXPECT_EQ(DatabasePath(program, dir / "user" / "kavrun"), program / DatabaseFileName());
    EXPECT_EQ(
        DatabaseFileName().string(),
        "\xE6\xBE\x88\xE5\xB2\x9A\xE6\x89\xA9\xE5\xB1\x95\xE5\x90\x8D\xE6\x9F\xA5\xE8\xAF\xA2.edb");
}

}  // namespace
}  // namespace kavrun::testing
