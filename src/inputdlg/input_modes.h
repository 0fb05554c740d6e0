#pragma once

// The input modes of the input area: 0 editing, 1 read-only, 2 password,
// 3 to 11 typed values whose characters are filtered as they are typed.

#include "platform/text.h"

namespace kavrun {

enum InputMode : int {
    EditingMode = 0,
    ReadOnlyMode = 1,
    PasswordMode = 2,
    IntegerTextMode = 3,
    DecimalTextMode = 4,
    ByteMode = 5,
    ShortMode = 6,
    IntMode = 7,
    LongMode = 8,
    FloatMode = 9,
    DoubleMode = 10,
    DateTimeMode = 11,
};

// Whether a typed character (a Unicode code point) may go into the area.
bool AllowedInInputMode(int mode, char32_t character);

// The text rewritten as a valid value of the mode's kind when the focus
// leaves the area (modes 5 to 11); "0" becomes empty except for dates.
Text NormaliseTypedValue(int mode, const Text& text);

}  // namespace kavrun
