#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/seams.h"

namespace kavrun {

// A top-level widget seen through the window seam. Once the window has been
// closed for good (`markGone`) or deleted, every call leaves it alone.
class WidgetWindowView : public WindowView {
  public:
    explicit WidgetWindowView(QWidget* window) : window_(window) {}
    void markGone() { gone_ = true; }
    bool isGone() const { return gone_ || !window_; }

    void setTitle(const Text& title) override;
    Text title() const override { return title_; }
    bool isVisible() const override;
    void setVisible(bool visible) override;
    OuterSize outerSize() const override;

  private:
    QPointer<QWidget> window_;
    Text title_;
    bool gone_ = false;
};

}  // namespace kavrun
