#pragma once

#include "platform/text.h"

class QWidget;

namespace kavrun {

// What a caller asks of the text input dialog; every value zero or empty at
// start. OpenInputTextDialog overwrites all of them on every call.
struct InputTextRequest {
    Text prompt;
    Text caption;
    Text initialText;
    int inputMode = 0;
    bool filePickMode = false;
    bool visible = false;
    int inputAreaHeight = 0;
    int contentWidth = 0;
    // Another window of the program, or none.
    QWidget* parentWindow = nullptr;
    int parentElement = 0;
};

// What the dialog gives its caller once it is gone.
struct InputTextOutcome {
    bool confirmed = false;
    // The input area's text when confirmed; otherwise the empty text.
    Text text;
};

}  // namespace kavrun
