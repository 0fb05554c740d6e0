#pragma once

#include <QLabel>

#include <functional>

#include "platform/seams.h"

namespace kavrun {

// The hyperlink label: its caption drawn exactly as set ("&" shown), blue,
// red under the mouse. A left press runs the press handler and nothing else:
// the handler opens the article, so one press opens one page. Out of the Tab
// order, as designed; assistive tools press it through its accessible action.
class LinkLabelWidget : public QLabel, public LinkLabel {
  public:
    explicit LinkLabelWidget(QWidget* parent);

    void setPressHandler(std::function<void()> handler) { onPress_ = std::move(handler); }
    // What a left click does; also what assistive tools press.
    void press();

    void setCaption(const Text& caption) override;
    Text caption() const override { return caption_; }
    void setAddress(const Text& address) override { address_ = address; }
    Text address() const override { return address_; }
    void setVisited(bool visited) override { visited_ = visited; }
    bool visited() const override { return visited_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void setColour(const QColor& colour);

    Text caption_;
    Text address_;
    bool visited_ = false;
    std::function<void()> onPress_;
};

}  // namespace kavrun
