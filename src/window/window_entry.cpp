#include "window/window_entry.h"

#include <QApplication>

#include <type_traits>

#include "window/app_icon.h"
#include "window/window_program.h"

// The window's start in the module: its application object, the program's
// identity (set here, in the copy of the libraries that the window uses), then
// the program. Exported alone: everything else in the module stays its own.
extern "C" __attribute__((visibility("default"))) int kavrun_window_main(
    int argc, char** argv, const char* databasePath, const char* fileUtf8) noexcept {
    static_assert(std::is_convertible_v<decltype(&kavrun_window_main), KavrunWindowEntry>);
    kavrun::WindowStart start;
    start.databasePath = databasePath;
    start.file = QString::fromUtf8(fileUtf8);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavrun"));
    kavrun::UseProgramIdentity();
    return kavrun::RunProgram(start);
}
