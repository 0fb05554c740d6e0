/*
 * Checks whole-file reading and writing on a POSIX file system, using real files in a temporary
 * directory, FIFOs, device nodes and kernel files under /proc and /sys. ReadWholeFile must refuse
 * anything that is not a regular file, stop at kLoadedFileSizeLimit, and refuse a file whose
 * stated size differs from what it yields. WriteTextFile must replace a regular file whole,
 * keeping its mode and any link that points to it. Other targets must be written in place or fail
 * without anything being created. Each test owns its TempDir.
 */
#include "platform/text_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace kavrun {
namespace {

using testing::MakeSparseFile;
using testing::TempDir;

TEST(ReadWholeFile, ReadsARegularFileWhole) {
    TempDir dir;
    // The content holds a NUL and two high bytes, so a read that stopped at zero or altered bytes
    // would show.
    std::ofstream(dir / "in.txt", std::ios::binary) << std::string("a\0b\xD6\xD0", 5);
    const FileReadResult read = ReadWholeFile((dir / "in.txt").string());
    EXPECT_EQ(read.failure, FileReadFailure::None);
    EXPECT_EQ(read.bytes, std::string("a\0b\xD6\xD0", 5));

    // An empty file is a success with no bytes, not a failure.
    std::ofstream(dir / "empty.txt", std::ios::binary).flush();
    EXPECT_EQ(ReadWholeFile((dir / "empty.txt").string()).failure, FileReadFailure::None);

    // A link to a regular file is followed and read like the file itself.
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
    // Opening the reader-less pipe for reading would block, so a hang here means the type was not
    // checked first. The link to the pipe shows that the check follows links. A missing path is
    // CannotRead, not NotARegularFile.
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
        // On every failure the bytes come back empty, with no partial content.
        EXPECT_TRUE(read.bytes.empty()) << c.path;
    }
}

TEST(ReadWholeFile, StopsAtTheSizeLimit) {
    TempDir dir;
    // Sparse files take no disk space, so even 10 GiB (10LL << 30) is cheap. The limit is
    // inclusive: exactly kLoadedFileSizeLimit bytes are read, and one byte more is TooLarge.
    ASSERT_TRUE(MakeSparseFile(dir / "huge", 10LL << 30));
    ASSERT_TRUE(MakeSparseFile(dir / "just over", kLoadedFileSizeLimit + 1));
    ASSERT_TRUE(MakeSparseFile(dir / "at the limit", kLoadedFileSizeLimit));
    EXPECT_EQ(ReadWholeFile((dir / "huge").string()).failure, FileReadFailure::TooLarge);
    EXPECT_EQ(ReadWholeFile((dir / "just over").string()).failure, FileReadFailure::TooLarge);
    const FileReadResult atLimit = ReadWholeFile((dir / "at the limit").string());
    EXPECT_EQ(atLimit.failure, FileReadFailure::None);
    EXPECT_EQ(atLimit.bytes.size(), static_cast<std::size_t>(kLoadedFileSizeLimit));
}

// Files whose size is not what they hold: what a file that changes while it
// is read looks like, each time.
TEST(ReadWholeFile, RefusesAFileWhoseSizeIsNotWhatItHolds) {
    const char* const files[] = {
        "/proc/self/status",                            // size 0, grows as read
        "/sys/kernel/mm/transparent_hugepage/enabled",  // size 4096, holds less
    };
    // When neither file exists the test is skipped rather than passed, so a machine without these
    // mounts does not count as checked.
    int tried = 0;
    for (const char* file : files) {
        if (!std::filesystem::exists(file)) {
            continue;
        }
        ++tried;
        const FileReadResult read = ReadWholeFile(file);
        // Both mismatches, a file that grows past its size and one that holds less, must count as
        // ChangedWhileRead.
        EXPECT_EQ(read.failure, FileReadFailure::ChangedWhileRead) << file;
        EXPECT_TRUE(read.bytes.empty()) << file;
    }
    if (tried == 0) {
        GTEST_SKIP() << "neither /proc nor /sys is mounted";
    }
}

// Reads a file back in binary mode, so the checks see exactly the bytes that were written.
std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(WriteTextFile, ReplacesARegularFileWholeKeepingItsPermissions) {
    TempDir dir;
    // The old file is longer than each new text, so a write that kept the old length would leave
    // trailing 'o' bytes behind.
    std::ofstream(dir / "old.txt", std::ios::binary) << std::string(5000, 'o');
    ASSERT_EQ(::chmod((dir / "old.txt").c_str(), 0600), 0);
    // A relative link, resolved against the folder it sits in.
    std::filesystem::create_symlink("old.txt", dir / "link.txt");

    EXPECT_EQ(WriteTextFile((dir / "old.txt").string(), "new").failure, FileWriteFailure::None);
    EXPECT_EQ(Bytes(dir / "old.txt"), "new");
    struct stat status {};
    ASSERT_EQ(::stat((dir / "old.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    // Through a link: the file it names is replaced and the link stays.
    EXPECT_EQ(WriteTextFile((dir / "link.txt").string(), "linked").failure, FileWriteFailure::None);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    EXPECT_EQ(Bytes(dir / "old.txt"), "linked");

    // A new file gets the permissions the umask leaves.
    const mode_t mask = ::umask(022);
    // The lower-level WriteFileAtomically is used here with empty content, and it must still
    // create an empty file.
    EXPECT_TRUE(WriteFileAtomically((dir / "new.txt").string(), ""));
    ::umask(mask);
    ASSERT_EQ(::stat((dir / "new.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(std::filesystem::file_size(dir / "new.txt"), 0u);

    // Nothing else was left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.txt", "new.txt", "old.txt"}));
}

// What is not a regular file is written in place or refused; it is never
// replaced, and nothing is created in its stead.
TEST(WriteTextFile, NeverReplacesWhatIsNotARegularFile) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    // Writing through the dangling link must fail with ENOENT and must not create its target,
    // gone.
    std::filesystem::create_symlink(dir / "gone", dir / "dangling");
    // The test's own device nodes where it may make them (as root, a
    // replaced /dev/null would break the machine); /dev/null otherwise.
    const bool ownNodes = ::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                          ::mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    // error is the errno the result must carry, or 0. stays is the type the path must still have
    // afterwards, looked up without following links.
    struct Case {
        std::filesystem::path path;
        FileWriteFailure failure;
        int error;
        std::filesystem::file_type stays;
    };
    // ENXIO is what a non-blocking open for writing gives a FIFO with no reader. The pipe must be
    // refused, not replaced by a regular file.
    std::vector<Case> cases = {
        {dir / "pipe", FileWriteFailure::NotARegularFile, ENXIO, std::filesystem::file_type::fifo},
        {dir / "folder", FileWriteFailure::NotARegularFile, 0,
         std::filesystem::file_type::directory},
        {dir / "dangling", FileWriteFailure::CannotWrite, ENOENT,
         std::filesystem::file_type::symlink},
        {dir / "no folder" / "x.txt", FileWriteFailure::CannotWrite, ENOENT,
         std::filesystem::file_type::not_found},
    };
    // The test's null node takes the write in place and succeeds. The full node opens but fails
    // the write with ENOSPC, which must be reported as CannotWrite.
    if (ownNodes) {
        cases.push_back(
            {dir / "null", FileWriteFailure::None, 0, std::filesystem::file_type::character});
        cases.push_back({dir / "full", FileWriteFailure::CannotWrite, ENOSPC,
                         std::filesystem::file_type::character});
    } else {
        cases.push_back(
            {"/dev/null", FileWriteFailure::None, 0, std::filesystem::file_type::character});
    }
    for (const Case& c : cases) {
        const FileWriteResult written = WriteTextFile(c.path.string(), "txt,,,text");
        EXPECT_EQ(written.failure, c.failure) << c.path;
        EXPECT_EQ(written.error, c.error) << c.path;
        EXPECT_EQ(std::filesystem::symlink_status(c.path).type(), c.stays) << c.path;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
    // The pipe, folder and dangling link make three entries, and the two nodes make five when they
    // could be created. The missing folder and gone must not appear.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              ownNodes ? 5 : 3);
}

}  // namespace
}  // namespace kavrun
