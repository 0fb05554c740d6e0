#include "window/app_icon.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "startup/database_path.h"
#include "support/application_fixture.h"
#include "support/real_program.h"
#include "support/temp_dir.h"
#include "window/application.h"

namespace kavrun::testing {
namespace {

QImage Looks(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage();
}

TEST(ProgramIdentity, EveryNewWindowShowsTheProgramsIcon) {
    const QIcon program = AppIcon();
    ASSERT_FALSE(program.isNull());
    UseProgramIdentity();
    std::unique_ptr<QWidget> windows[] = {
        std::make_unique<QWidget>(),
        std::make_unique<QDialog>(),
        std::make_unique<QMessageBox>(QMessageBox::Warning, QString::fromUtf8("信息："),
                                      QStringLiteral("text")),
    };
    for (const auto& window : windows) {
        const QIcon icon = window->windowIcon();
        ASSERT_FALSE(icon.isNull()) << window->metaObject()->className();
        EXPECT_EQ(icon.availableSizes(), program.availableSizes());
        EXPECT_EQ(Looks(icon), Looks(program)) << window->metaObject()->className();
    }
}

TEST(ProgramIdentity, TheWindowsBelongToThePackagedDesktopEntry) {
    UseProgramIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("io.github.kavrun.Kavrun"));
    EXPECT_TRUE(QFile::exists(QStringLiteral(KAVRUN_PACKAGING_DIR "/") + DesktopEntryId() +
                              QStringLiteral(".desktop")));
}

const QString kPackagedIcon =
    QStringLiteral(KAVRUN_PACKAGING_DIR "/icons/") + DesktopEntryId() + QStringLiteral("-256.png");

// The icon is the packaged PNG, pixel for pixel, as an icon read from the
// file makes of it.
TEST(ProgramIdentity, TheIconIsThePackagedPicture) {
    const QIcon packaged(kPackagedIcon);
    const QIcon icon = AppIcon();
    ASSERT_EQ(packaged.availableSizes(), QList<QSize>{QSize(256, 256)});
    ASSERT_EQ(icon.availableSizes(), packaged.availableSizes());
    for (const int size : {256, 48, 16}) {
        EXPECT_EQ(icon.pixmap(size).toImage(), packaged.pixmap(size).toImage()) << size;
    }
}

// The main window shows the program's icon, whether the program's identity
// was set (the real program) or not (a window made on its own).
TEST(ProgramIdentity, TheMainWindowShowsTheProgramsIcon) {
    const QIcon before = QApplication::windowIcon();
    for (const bool identity : {true, false}) {
        SCOPED_TRACE(identity);
        if (identity) {
            UseProgramIdentity();
        } else {
            QApplication::setWindowIcon(QIcon());
        }
        TempDir dir;
        AppGlobals records;
        Application application(TestApplicationOptions(dir / "extensions.edb", nullptr), records);
        const QIcon icon = application.window().windowIcon();
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(Looks(icon), Looks(AppIcon()));
    }
    QApplication::setWindowIcon(before);
}

std::string MappedFiles(qint64 process) {
    std::ifstream maps("/proc/" + std::to_string(process) + "/maps");
    return {std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
}

// Reading the icon loads no image format plugin (the start would wait for
// them all): the real program, once its window is up, has none mapped.
TEST(ProgramIdentity, TheStartLoadsNoImageFormatPlugin) {
    TempDir dir;
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    const auto environment =
        RealProgramEnvironment(dir / "data", QString::fromStdString((dir / "run").string()));
    QProcess running;
    running.setProcessEnvironment(environment);
    running.start(QStringLiteral(KAVRUN_PROGRAM), {});
    ASSERT_TRUE(running.waitForStarted());
    // Its database is there once it holds the lock.
    const std::filesystem::path database = dir / "data" / "kavrun" / DatabaseFileName();
    for (int i = 0; i < 200 && !std::filesystem::exists(database); ++i) {
        QThread::msleep(50);
    }
    ASSERT_TRUE(std::filesystem::exists(database));
    // A later start is answered from the event loop, after the window was shown.
    QProcess later;
    later.setProcessEnvironment(environment);
    const int handedOver = RunRealProgram(later, {});
    const std::string mapped = MappedFiles(running.processId());
    running.kill();
    running.waitForFinished();
    ASSERT_EQ(handedOver, 0);
    ASSERT_NE(mapped.find("libQt6Gui"), std::string::npos);
    EXPECT_EQ(mapped.find("/imageformats/"), std::string::npos);
}

}  // namespace
}  // namespace kavrun::testing
