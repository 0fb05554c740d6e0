// One copy per database, with two real processes: the test holds the running
// copy's side, and the real program is started again on the same database.

#include "window/single_instance.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "startup/database_path.h"
#include "support/real_program.h"
#include "support/temp_dir.h"

namespace kavrun::testing {
namespace {

class SingleInstanceTest : public ::testing::Test {
  protected:
    // Starts the real program as a desktop user would, with this test's
    // folders, and waits (dispatching events) until it ends.
    int StartProgram(const QStringList& arguments = {}) {
        QProcess program;
        program.setProcessEnvironment(RealProgramEnvironment(dir_ / "data", runtime_));
        return RunRealProgram(program, arguments);
    }

    TempDir dir_;
    QString runtime_ = QString::fromStdString((dir_ / "run").string());
    std::filesystem::path database_ = dir_ / "data" / "kavrun" / DatabaseFileName();
    void SetUp() override {
        // The desktop's runtime folder is the user's alone, or it is not used.
        std::filesystem::create_directories(dir_ / "run");
        std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
    }
};

TEST_F(SingleInstanceTest, ASecondStartHandsOverToTheRunningCopyAndEnds) {
    SingleInstance running(database_, runtime_);
    ASSERT_EQ(running.claim({"show"}), SingleInstance::Role::Running);
    std::vector<QStringList> requests;
    running.onRequest = [&requests](const QStringList& request) { requests.push_back(request); };

    EXPECT_EQ(StartProgram(), 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], QStringList{"show"});
    // The second copy ended before it touched the database.
    EXPECT_FALSE(std::filesystem::exists(database_));
}

TEST_F(SingleInstanceTest, ACopyOnAnotherDatabaseRunsOnItsOwn) {
    SingleInstance other(dir_ / "elsewhere.edb", runtime_);
    ASSERT_EQ(other.claim({"show"}), SingleInstance::Role::Running);
    SingleInstance another(dir_ / "another.edb", runtime_);
    EXPECT_EQ(another.claim({"show"}), SingleInstance::Role::Running);
}

// The lock of a copy that was killed does not keep the next start out.
TEST_F(SingleInstanceTest, TheLockOfAKilledCopyIsTakenOver) {
    QProcess program;
    program.setProcessEnvironment(RealProgramEnvironment(dir_ / "data", runtime_));
    program.start(QStringLiteral(KAVRUN_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted());
    // Wait for its database: by then it holds the lock.
    for (int i = 0; i < 200 && !std::filesystem::exists(database_); ++i) {
        QThread::msleep(50);
    }
    ASSERT_TRUE(std::filesystem::exists(database_));
    program.kill();
    program.waitForFinished();

    SingleInstance next(database_, runtime_);
    EXPECT_EQ(next.claim({"show"}), SingleInstance::Role::Running);
}

// The lock files in the runtime folder.
std::vector<std::filesystem::path> LockFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> locks;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".lock") {
            locks.push_back(entry.path());
        }
    }
    return locks;
}

// A copy that ends takes its lock file with it, and the next start runs.
TEST_F(SingleInstanceTest, AnEndedCopyLeavesNoLockBehind) {
    {
        SingleInstance first(database_, runtime_);
        ASSERT_EQ(first.claim({"show"}), SingleInstance::Role::Running);
        EXPECT_EQ(LockFiles(dir_ / "run").size(), 1u);
    }
    EXPECT_TRUE(LockFiles(dir_ / "run").empty());
    SingleInstance next(database_, runtime_);
    EXPECT_EQ(next.claim({"show"}), SingleInstance::Role::Running);
}

// What a lock file holds does not matter, only whether a running copy holds
// it: one left empty or garbled (a full disk, a crash while it was written)
// does not keep every later start out.
TEST_F(SingleInstanceTest, ALeftoverLockFileOfAnyContentIsTakenOver) {
    std::filesystem::path lock;
    {
        SingleInstance first(database_, runtime_);
        ASSERT_EQ(first.claim({"show"}), SingleInstance::Role::Running);
        ASSERT_EQ(LockFiles(dir_ / "run").size(), 1u);
        lock = LockFiles(dir_ / "run")[0];
    }
    for (const std::string content : {"", "garbage\n", "1\nkavrun\nhost\n"}) {
        SCOPED_TRACE(content);
        std::ofstream(lock, std::ios::binary) << content;
        SingleInstance next(database_, runtime_);
        EXPECT_EQ(next.claim({"show"}), SingleInstance::Role::Running);
    }
}

// Where lock and socket may live: a folder of this user's alone, itself and
// not a link. The desktop's runtime folder when it is one; else the
// program's own folder in the temporary folder, made private when missing,
// and used only when it is.
class PrivateFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(temporary_);
        std::filesystem::permissions(
            temporary_, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    }
    static void MakeFolder(const std::filesystem::path& folder, std::filesystem::perms mode) {
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, mode, std::filesystem::perm_options::replace);
    }
    QString Q(const std::filesystem::path& path) const {
        return QString::fromStdString(path.string());
    }

    TempDir dir_;
    std::filesystem::path temporary_ = dir_ / "tmp";
    std::filesystem::path own_ = temporary_ / ("kavrun-" + std::to_string(::geteuid()));
};

TEST_F(PrivateFolderTest, TheDesktopsRuntimeFolderIsUsedOnlyWhenPrivate) {
    using std::filesystem::perms;
    const std::filesystem::path runtime = dir_ / "runtime";
    const std::filesystem::path realFolder = dir_ / "real";
    MakeFolder(realFolder, perms::owner_all);
    struct Case {
        const char* name;
        std::function<void()> make;
        bool used;
    };
    const Case cases[] = {
        {"private", [&] { MakeFolder(runtime, perms::owner_all); }, true},
        {"others may enter", [&] { MakeFolder(runtime, perms::owner_all | perms::others_exec); },
         false},
        {"the group may write", [&] { MakeFolder(runtime, perms::owner_all | perms::group_write); },
         false},
        {"the user may not write",
         [&] { MakeFolder(runtime, perms::owner_read | perms::owner_exec); }, false},
        {"a link to a private folder",
         [&] { std::filesystem::create_directory_symlink(realFolder, runtime); }, false},
        {"a file", [&] { std::ofstream(runtime) << ""; }, false},
        {"missing", [] {}, false},
    };
    for (const Case& folder : cases) {
        SCOPED_TRACE(folder.name);
        folder.make();
        EXPECT_EQ(SingleInstance::PrivateFolderFor(Q(runtime), Q(temporary_)),
                  folder.used ? Q(runtime) : Q(own_));
        std::filesystem::remove_all(runtime);
    }
    // Not set: the program's own folder, made private.
    EXPECT_EQ(SingleInstance::PrivateFolderFor(QString(), Q(temporary_)), Q(own_));
    EXPECT_EQ(std::filesystem::status(own_).permissions(), perms::owner_all);
}

TEST_F(PrivateFolderTest, TheProgramsOwnFolderIsNotUsedWhenAnyoneElseCouldReachIt) {
    using std::filesystem::perms;
    const std::filesystem::path realFolder = dir_ / "real";
    MakeFolder(realFolder, perms::owner_all);
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"anyone may write", [&] { MakeFolder(own_, perms::all); }},
        {"others may read", [&] { MakeFolder(own_, perms::owner_all | perms::others_read); }},
        {"a link to a private folder",
         [&] { std::filesystem::create_directory_symlink(realFolder, own_); }},
    };
    for (const Case& folder : cases) {
        SCOPED_TRACE(folder.name);
        folder.make();
        const perms before = std::filesystem::symlink_status(own_).permissions();
        EXPECT_EQ(SingleInstance::PrivateFolderFor(QString(), Q(temporary_)), QString());
        // Not mended behind the back of whoever made it so.
        EXPECT_EQ(std::filesystem::symlink_status(own_).permissions(), before);
        std::filesystem::remove(own_);
    }
}

TEST_F(PrivateFolderTest, TheProgramsOwnFolderIsNotUsedWhenItBelongsToAnotherUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the folder to another user";
    }
    MakeFolder(own_, std::filesystem::perms::owner_all);
    ASSERT_EQ(::chown(own_.c_str(), 65534, 65534), 0);
    EXPECT_EQ(SingleInstance::PrivateFolderFor(QString(), Q(temporary_)), QString());
}

// A copy given a folder that is not private runs on its own and leaves no
// lock or socket there for anyone to find.
TEST_F(PrivateFolderTest, ACopyGivenAFolderThatIsNotPrivateRunsAloneAndLeavesNothingThere) {
    const std::filesystem::path open = dir_ / "open";
    MakeFolder(open, std::filesystem::perms::all);
    SingleInstance copy(dir_ / "records.edb", Q(open));
    EXPECT_EQ(copy.claim({"open", "/home/user/report.txt"}), SingleInstance::Role::Alone);
    EXPECT_TRUE(std::filesystem::is_empty(open));
    SingleInstance withoutFolder(dir_ / "records.edb", QString());
    EXPECT_EQ(withoutFolder.claim({"show"}), SingleInstance::Role::Alone);
}

}  // namespace
}  // namespace kavrun::testing
