/*
 * Forwards title, visibility and outer size to the wrapped widget; once isGone holds, setters do
 * nothing and getters report hidden or a zero size.
 */
#include "platform/qt/widget_window_view.h"

#include "platform/gbk.h"

namespace kavrun {

void WidgetWindowView::setTitle(const Text& title) {
    if (isGone()) {
        return;
    }
    title_ = title;
    window_->setWindowTitle(gbk::toUnicode(title));
}

bool WidgetWindowView::isVisible() const {
    return !isGone() && window_->isVisible();
}

void WidgetWindowView::setVisible(bool visible) {
    if (!isGone()) {
        window_->setVisible(visible);
    }
}

OuterSize WidgetWindowView::outerSize() const {
    if (isGone()) {
        return {};
    }
    // frameGeometry counts the window manager's frame.
    const QRect frame = window_->frameGeometry();
    return {frame.width(), frame.height()};
}

}  // namespace kavrun
