#pragma once

// The fixed texts of the main window that several subsystems show.

#include "platform/text.h"

namespace kavrun {

const Text& IdleTitle();
// The title after every change of the annotation box, for a length in bytes.
Text AnnotationLengthTitle(long long length);
const Text& HelpText();
const Text& TrayTip();

}  // namespace kavrun
