#pragma once

// The text input dialog's sizing and layout. The prompt's extent is estimated
// with a fixed pitch of 6 pixels per byte and 12 pixels per row.

#include <vector>

#include "platform/text.h"

namespace kavrun {

// The estimate's pitch: pixels per byte of a line and per row.
inline constexpr int kPromptPixelsPerByte = 6;
inline constexpr int kPromptPixelsPerRow = 12;

struct PromptExtent {
    int width = 0;
    int height = 0;
    bool operator==(const PromptExtent&) const = default;
};

struct Occurrences {
    int count = 0;
    std::vector<long long> positions;  // 1-based, ascending, not overlapping
};

Occurrences FindAllOccurrences(std::string_view subject, std::string_view pattern);

// A limit of 0 or less counts every line as one row.
PromptExtent MeasurePromptText(std::string_view text, int limit, bool wrap);

struct ControlBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ControlBox&) const = default;
};

enum class DialogControl {
    Prompt,
    InputArea,
    ButtonContainer,
    OpenButton,
    SaveButton,
    Confirm,
    Cancel
};

// A written width or height is kept between 0 and 32627.
int ClampDimension(int value);

// The geometry of the dialog as the layout reads and writes it.
class DialogGeometry {
  public:
    virtual ~DialogGeometry() = default;
    virtual int outerWidth() const = 0;
    virtual int outerHeight() const = 0;
    virtual int clientWidth() const = 0;
    virtual int clientHeight() const = 0;
    // Keeps the top-left corner.
    virtual void setOuterWidth(int width) = 0;
    virtual void setOuterHeight(int height) = 0;
    virtual ControlBox control(DialogControl which) const = 0;
    virtual void setControl(DialogControl which, const ControlBox& box) = 0;
    virtual Text promptText() const = 0;
    virtual void setPromptVisible(bool visible) = 0;
};

// Sizes the dialog for the requested content width and input-area height (0
// keeps the designed size).
void FitDialogToRequest(DialogGeometry& dialog, int contentWidth, int inputAreaHeight);

// Margins of 5, the button row at the bottom with Cancel at its right end and
// Confirm 5 pixels before it, the prompt as high as its rows, the input area
// filling the rest.
void LayoutInputDialog(DialogGeometry& dialog);

}  // namespace kavrun
