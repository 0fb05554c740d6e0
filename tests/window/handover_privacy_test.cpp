// The hand-over gives nothing away to another local user: lock and socket are
// looked for only in a folder of the user's own, the lock is never followed
// through a link nor taken from someone else, and a request goes only to a
// running copy of the same user. The other user is `nobody`, so these tests
// need root; they skip otherwise.

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "other_user.h"
#include "support/real_program.h"
#include "support/temp_dir.h"
#include "window/single_instance.h"

namespace kavrun::testing {
namespace {

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder that every user may write in, as the system's temporary folder.
class SharedFolder {
  public:
    SharedFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kavrun-shared-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
            ::chmod(path_.c_str(), 01777);
        }
    }
    ~SharedFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    std::string operator/(const QString& name) const {
        return (path_ / name.toStdString()).string();
    }
    QString path() const { return QString::fromStdString(path_.string()); }

  private:
    std::filesystem::path path_;
};

class HandOverPrivacyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "run");
        std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }

    std::filesystem::path InRuntime(const QString& name) const {
        return dir_ / "run" / name.toStdString();
    }

    TempDir dir_;
    QString runtime_ = QString::fromStdString((dir_ / "run").string());
    std::filesystem::path database_ = dir_ / "records.edb";
    std::filesystem::path lock_ = InRuntime(SingleInstance::LockName(database_));
};

// Whatever stands in the lock's place that this program did not make: it is
// not followed, not replaced, and this copy runs on its own.
TEST_F(HandOverPrivacyTest, ALockThatIsNotAPlainFileOfTheUsersIsNeitherFollowedNorUsed) {
    const std::filesystem::path kept = dir_ / "kept.txt";
    const std::filesystem::path missing = dir_ / "created-through-the-link";
    struct Case {
        const char* name;
        std::function<void()> lay;
    };
    const Case cases[] = {
        {"a link to a missing file", [&] { std::filesystem::create_symlink(missing, lock_); }},
        {"a link to a file", [&] { std::filesystem::create_symlink(kept, lock_); }},
        {"a folder", [&] { std::filesystem::create_directory(lock_); }},
    };
    for (const Case& trap : cases) {
        SCOPED_TRACE(trap.name);
        std::ofstream(kept, std::ios::binary) << "the user's own file";
        trap.lay();
        {
            SingleInstance copy(database_, runtime_);
            EXPECT_EQ(copy.claim({"show"}), SingleInstance::Role::Alone);
        }
        EXPECT_FALSE(std::filesystem::exists(missing));
        EXPECT_EQ(Read(kept), "the user's own file");
        // Left as it was found.
        EXPECT_TRUE(std::filesystem::is_symlink(lock_) || std::filesystem::is_directory(lock_));
        std::filesystem::remove(lock_);
    }
}

TEST_F(HandOverPrivacyTest, ALockOfAnotherUsersIsNotUsed) {
    const auto nobody = Nobody();
    if (!nobody) {
        GTEST_SKIP() << "needs root, to act as another user";
    }
    std::ofstream(lock_) << "";
    ASSERT_EQ(::chown(lock_.c_str(), nobody->uid, nobody->gid), 0);

    SingleInstance copy(database_, runtime_);
    EXPECT_EQ(copy.claim({"show"}), SingleInstance::Role::Alone);
    // No socket was put up beside it.
    EXPECT_FALSE(std::filesystem::exists(InRuntime(SingleInstance::SocketName(database_))));
}

// A listener of another user on the socket, while the lock is held: the
// request is not sent, and this copy runs on its own.
TEST_F(HandOverPrivacyTest, ARunningCopyOfAnotherUserHearsNothing) {
    const auto nobody = Nobody();
    if (!nobody) {
        GTEST_SKIP() << "needs root, to act as another user";
    }
    SharedFolder shared;
    OtherUserListener other(*nobody, {{}, {}, {shared / "trap.socket"}});
    ASSERT_TRUE(other.ready());
    // Only root could put it there; the check must hold all the same.
    ASSERT_EQ(::rename((shared / "trap.socket").c_str(),
                       InRuntime(SingleInstance::SocketName(database_)).c_str()),
              0);
    const int held = ::open(lock_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    SingleInstance copy(database_, runtime_);
    EXPECT_EQ(copy.claim({"open", "/home/user/private-report.txt"}), SingleInstance::Role::Alone);
    EXPECT_EQ(other.stop(), "");
    ::close(held);
}

// The real program with no runtime folder of the desktop, after another user
// laid traps at every name it could predict in the temporary folder: it opens
// its own window on the file, and the other user hears nothing.
TEST_F(HandOverPrivacyTest, WithoutARuntimeFolderAnotherUsersTrapsGetNothing) {
    const auto nobody = Nobody();
    if (!nobody) {
        GTEST_SKIP() << "needs root, to act as another user";
    }
    SharedFolder shared;
    const QString lock = SingleInstance::LockName(database_);
    const QString socket = SingleInstance::SocketName(database_);
    const QString user = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    OtherUserListener::Traps traps;
    for (const QString& folder : {QString(), QStringLiteral("runtime-") + user,
                                  QStringLiteral("kavrun-%1").arg(::geteuid())}) {
        const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
        if (!folder.isEmpty()) {
            traps.folders.push_back(shared / folder);
        }
        traps.locks.push_back(shared / (prefix + lock));
        traps.sockets.push_back(shared / (prefix + socket));
    }
    OtherUserListener other(*nobody, traps);
    ASSERT_TRUE(other.ready());

    const std::filesystem::path report = dir_ / "private-report.txt";
    std::ofstream(report) << "figures";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("TMPDIR", shared.path());
    environment.insert("XDG_DATA_HOME", QString::fromStdString((dir_ / "data").string()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess victim;
    victim.setProcessEnvironment(environment);
    victim.start(QStringLiteral(KAVRUN_PROGRAM),
                 {"--database", QString::fromStdString(database_.string()),
                  QString::fromStdString(report.string())});
    ASSERT_TRUE(victim.waitForStarted());
    // Its own window is up once its database is there.
    for (int i = 0; i < 200 && !std::filesystem::exists(database_); ++i) {
        victim.waitForFinished(50);
    }
    EXPECT_TRUE(std::filesystem::exists(database_));
    victim.waitForFinished(500);
    EXPECT_EQ(victim.state(), QProcess::Running);
    victim.kill();
    victim.waitForFinished();
    EXPECT_EQ(other.stop(), "");
}

// Without a runtime folder of the desktop, the program's own private folder
// in the temporary folder carries the hand-over.
TEST_F(HandOverPrivacyTest, WithoutARuntimeFolderTheProgramsOwnFolderCarriesTheHandOver) {
    const std::filesystem::path temporary = dir_ / "tmp";
    std::filesystem::create_directories(temporary);
    std::filesystem::permissions(temporary,
                                 std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    QProcessEnvironment environment =
        RealProgramEnvironment(dir_ / "data", QString::fromStdString((dir_ / "run").string()));
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("TMPDIR", QString::fromStdString(temporary.string()));
    const QStringList arguments{"--database", QString::fromStdString(database_.string())};
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(KAVRUN_PROGRAM), arguments);
    ASSERT_TRUE(first.waitForStarted());
    for (int i = 0; i < 200 && !std::filesystem::exists(database_); ++i) {
        first.waitForFinished(50);
    }
    ASSERT_TRUE(std::filesystem::exists(database_));

    QProcess second;
    second.setProcessEnvironment(environment);
    EXPECT_EQ(RunRealProgram(second, arguments), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    const std::filesystem::path own = temporary / ("kavrun-" + std::to_string(::geteuid()));
    EXPECT_EQ(std::filesystem::symlink_status(own).permissions(),
              std::filesystem::perms::owner_all);
    EXPECT_TRUE(std::filesystem::exists(own / SingleInstance::LockName(database_).toStdString()));
    first.kill();
    first.waitForFinished();
}

}  // namespace
}  // namespace kavrun::testing
