#pragma once

#include <functional>

#include "platform/seams.h"
#include "store/extension_database.h"

namespace kavrun {

// The annotation box follows the window: width W - 24, height H - 115.
void FitAnnotationBox(const WindowView& window, ResizableControl& annotationBox);

// The title shows the annotation's length in bytes.
void ShowAnnotationLength(const TextBox& annotationBox, WindowView& window);

enum TrayCode : int { TrayLeftClick = 1, TrayDoubleClick = 2, TrayEnd = 3 };

// 1 toggles the window, 3 ends the program at once, anything else does nothing.
void HandleTrayEvent(int code, WindowView& window, const std::function<void()>& endProgram);

// The user closed the main window: purge and close; results are not looked at.
void FinishMainWindow(ExtensionDatabase& database);

}  // namespace kavrun
