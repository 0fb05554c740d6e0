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

class DetachedLinkLabel : public LinkLabel {
  public:
    void setCaption(const Text& caption) override { caption_ = caption; }
    Text caption() const override { return caption_; }
    void setAddress(const Text& address) override { address_ = address; }
    Text address() const override { return address_; }
    void setVisited(bool visited) override { visited_ = visited; }
    bool visited() const override { return visited_; }

  private:
    Text caption_;
    Text address_;
    bool visited_ = false;
};

}  // namespace kavrun
