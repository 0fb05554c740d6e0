#pragma once

#include <QIcon>

namespace kavrun {

// The program's 32 x 32 icon, for the window and the tray.
QIcon AppIcon();

}  // namespace kavrun
