#pragma once

// The controls a handler writes, kept without a window, for the commands
// that run a window's handler from the command line.

#include "platform/seams.h"

namespace kavrun {

class DetachedTextBox : public TextBox {
  public:
    explicit DetachedTextBox(Text text = {}) : text_(std::move(text)) {}
    Text text() const override { return text_; }
    void setText(const Text& text) override { text_ = text; }

  private:
    Text text_;
};

}  // namespace kavrun
