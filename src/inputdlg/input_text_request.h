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

// The request with the dialog's outcome beside it.
struct InputTextRecords {
    InputTextRequest request;
    bool inputConfirmed = false;
    Text inputResultText;
};

}  // namespace kavrun
