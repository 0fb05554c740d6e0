/*
 * Checks that after UseProgramIdentity every new top-level window reports the same icon as
 * AppIcon, and that the desktop file name it sets has a matching .desktop entry in the packaging
 * folder. Two icons count as equal when they list the same sizes and render the same 32 by 32
 * image.
 */
#include "app/app_icon.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace kavrun::testing {
namespace {

// QIcon has no equality of its own, so icons are compared through the QImage each renders at 32 by
// 32.
QImage Looks(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage();
}

TEST(ProgramIdentity, EveryNewWindowShowsTheProgramsIcon) {
    const QIcon program = AppIcon();
    ASSERT_FALSE(program.isNull());
    UseProgramIdentity();
    // A plain widget, a dialog and a message box, all made after UseProgramIdentity and given no
    // icon here, so any icon they report comes through that call.
    std::unique_ptr<QWidget> windows[] = {
        std::make_unique<QWidget>(),
        std::make_unique<QDialog>(),
        std::make_unique<QMessageBox>(QMessageBox::Warning, QString::fromUtf8("信息："),
                                      QStringLiteral("text")),
    };
    for (const auto& window : windows) {
        const QIcon icon = window->windowIcon();
        // The class name shows which of the three windows failed.
        ASSERT_FALSE(icon.isNull()) << window->metaObject()->className();
        EXPECT_EQ(icon.availableSizes(), program.availableSizes());
        EXPECT_EQ(Looks(icon), Looks(program)) << window->metaObject()->className();
    }
}

TEST(ProgramIdentity, TheWindowsBelongToThePackagedDesktopEntry) {
    UseProgramIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("io.github.kavrun.Kavrun"));
    // The entry's file is the desktop entry id plus ".desktop", in the folder the build passes as
    // KAVRUN_PACKAGING_DIR.
    EXPECT_TRUE(QFile::exists(QStringLiteral(KAVRUN_PACKAGING_DIR "/") + DesktopEntryId() +
                              QStringLiteral(".desktop")));
}

}  // namespace
}  // namespace kavrun::testing
