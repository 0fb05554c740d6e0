/*
 * Turns a tray code into an action: a left click toggles the window's visibility, and the end code
 * calls endProgram.
 */
#include "window/tray_events.h"

namespace kavrun {

void HandleTrayEvent(int code, WindowView& window, const std::function<void()>& endProgram) {
    switch (code) {
        case TrayLeftClick:
            window.setVisible(!window.isVisible());
            break;
        case TrayEnd:
            endProgram();
            break;
        default:
            break;
    }
}

}  // namespace kavrun
