// One copy per database, with two real processes: the test holds the running
// copy's side, and the real program is started again on the same database.

#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>

#include <fstream>
#include <string>
#include <vector>

#include "app/database_path.h"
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

}  // namespace
}  // namespace kavrun::testing
