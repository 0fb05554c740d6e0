#pragma once

#include <functional>

#include "platform/seams.h"

namespace kavrun {

enum TrayCode : int { TrayLeftClick = 1, TrayDoubleClick = 2, TrayEnd = 3 };

// 1 toggles the window, 3 ends the program at once, anything else does nothing.
void HandleTrayEvent(int code, WindowView& window, const std::function<void()>& endProgram);

}  // namespace kavrun
