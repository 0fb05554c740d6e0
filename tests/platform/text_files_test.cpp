#include "platform/text_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace kavrun {
namespace {

using testing::TempDir;

// A file of `size` bytes that takes no room on disk.
bool MakeSparseFile(const std::filesystem::path& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool sized = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return sized;
}

TEST(ReadWholeFile, ReadsARegularFileWhole) {
    TempDir dir;
    std::ofstream(dir / "in.txt", std::ios::binary) << std::string("a\0b\xD6\xD0", 5);
    const FileReadResult read = ReadWholeFile((dir / "in.txt").string());
    EXPECT_EQ(read.failure, FileReadFailure::None);
    EXPECT_EQ(read.bytes, std::string("a\0b\xD6\xD0", 5));

    std::ofstream(dir / "empty.txt", std::ios::binary).flush();
    EXPECT_EQ(ReadWholeFile((dir / "empty.txt").string()).failure, FileReadFailure::None);

    std::filesystem::create_symlink(dir / "in.txt", dir / "link.txt");
    EXPECT_EQ(ReadWholeFile((dir / "link.txt").string()).bytes, std::string("a\0b\xD6\xD0", 5));
}

TEST(ReadWholeFile, RefusesWhatIsNoRegularFileWithoutOpeningIt) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);  // nobody writes to it
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink(dir / "pipe", dir / "link to pipe");
    struct Case {
        std::string path;
        FileReadFailure failure;
    };
    const Case cases[] = {
        {(dir / "pipe").string(), FileReadFailure::NotARegularFile},
        {(dir / "link to pipe").string(), FileReadFailure::NotARegularFile},
        {(dir / "folder").string(), FileReadFailure::NotARegularFile},
        {"/dev/zero", FileReadFailure::NotARegularFile},
        {"/dev/null", FileReadFailure::NotARegularFile},
        {(dir / "missing").string(), FileReadFailure::CannotRead},
    };
    for (const Case& c : cases) {
        const FileReadResult read = ReadWholeFile(c.path);
        EXPECT_EQ(read.failure, c.failure) << c.path;
        EXPECT_TRUE(read.bytes.empty()) << c.path;
    }
}

TEST(ReadWholeFile, StopsAtTheSizeLimit) {
    TempDir dir;
    ASSERT_TRUE(MakeSparseFile(dir / "huge", 10LL << 30));
    ASSERT_TRUE(MakeSparseFile(dir / "just over", kLoadedFileSizeLimit + 1));
    ASSERT_TRUE(MakeSparseFile(dir / "at the limit", kLoadedFileSizeLimit));
    EXPECT_EQ(ReadWholeFile((dir / "huge").string()).failure, FileReadFailure::TooLarge);
    EXPECT_EQ(ReadWholeFile((dir / "just over").string()).failure, FileReadFailure::TooLarge);
    const FileReadResult atLimit = ReadWholeFile((dir / "at the limit").string());
    EXPECT_EQ(atLimit.failure, FileReadFailure::None);
    EXPECT_EQ(atLimit.bytes.size(), static_cast<std::size_t>(kLoadedFileSizeLimit));
}

}  // namespace
}  // namespace kavrun
