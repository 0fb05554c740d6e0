#pragma once

#include "platform/seams.h"

namespace kavrun {

// The annotation box follows the window: width W - 24, height H - 115.
void FitAnnotationBox(const WindowView& window, ResizableControl& annotationBox);

// The title shows the annotation's length in bytes.
void ShowAnnotationLength(const TextBox& annotationBox, WindowView& window);

}  // namespace kavrun
