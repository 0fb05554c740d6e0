#pragma once

#include <QIcon>

namespace kavrun {

// The program's icon (the desktop's 256 px one), for the window and the tray.
QIcon AppIcon();

// The desktop entry's id, "io.github.kavrun.Kavrun".
QString DesktopEntryId();

// Makes the program's icon that of every window it opens (the text input
// dialog and the message boxes too), and tells the desktop which desktop
// entry the windows belong to. Needs the QApplication.
void UseProgramIdentity();

}  // namespace kavrun
