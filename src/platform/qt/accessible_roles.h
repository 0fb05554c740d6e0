#pragma once

class QWidget;

namespace kavrun {

// Tells assistive tools that `window`, a plain widget shown as a window of its
// own, is a frame named by its title; Qt's generic interface would make it a
// "filler" inside nothing. Call before the window is shown.
void ExposeAsFrame(QWidget& window);

// Makes the program's own interfaces (the frames above, the link label's
// pressable link) known to Qt's accessibility; once per process, and cheap:
// they are built only when an assistive tool asks.
void InstallAccessibleInterfaces();

}  // namespace kavrun
