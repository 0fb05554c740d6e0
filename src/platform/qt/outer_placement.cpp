/*
 * Gives a top-level widget an outer size of `outer`, frame included, centred on its screen's
 * available area. The frame is known only after the window manager decorates the window, so events
 * on the widget and its QWindow are watched, and a timer polls, until frame margins appear or the
 * polls run out; settle then stops both.
 */
#include "platform/qt/outer_placement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace kavrun {

namespace {
constexpr int kPollMs = 10;
}

// The placement is parented to the window, so it is deleted along with the window.
OuterPlacement* OuterPlacement::Apply(QWidget& window, QSize outer) {
    return new OuterPlacement(window, outer);
}

OuterPlacement::OuterPlacement(QWidget& window, QSize outer)
    : QObject(&window),
      window_(&window),
      outer_(outer),
      sizeAsIfUnframed_(outer),
      pollsLeft_(kFrameWaitMs / kPollMs) {
    if (const QScreen* shown = window.screen()) {
        const QRect area = shown->availableGeometry();
        // For example, a 1920×1040 area at (0,0) and an outer size of 800×600 give a top-left of
        // (560,220).
        topLeft_ = area.topLeft() +
                   QPoint((area.width() - outer.width()) / 2, (area.height() - outer.height()) / 2);
    }
    window.resize(outer);
    // The position of a window is that of its frame.
    window.move(topLeft_);
    window.installEventFilter(this);
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] {
        lookForFrame();
        if (!settled_ && --pollsLeft_ <= 0) {
            settle();
        }
    });
}

bool OuterPlacement::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            // The QWindow is asked for only once the widget is shown, and Expose events arrive
            // there, so the filter is installed on it once.
            if (watched == window_ && !watchingHandle_ && window_->windowHandle() != nullptr) {
                watchingHandle_ = true;
                window_->windowHandle()->installEventFilter(this);
            }
            poll_.start();
            break;
        case QEvent::Expose:
        case QEvent::Move:
        case QEvent::Resize:
            lookForFrame();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void OuterPlacement::lookForFrame() {
    if (settled_ || !window_) {
        return;
    }
    QWindow* handle = window_->windowHandle();
    // Asked before the window is mapped, the platform answers "no frame" and
    // may keep that answer; so not before the first expose.
    if (handle == nullptr || !handle->isExposed()) {
        return;
    }
    const QMargins frame = handle->frameMargins();
    if (frame.isNull()) {
        return;
    }
    // Settled first: the resize and the move below come back here as events.
    framed_ = true;
    settle();
    // The window is shrunk only if nothing resized it in the meantime; for example, 800×600 with
    // margins 4,30,4,4 becomes 792×566.
    if (window_->size() == sizeAsIfUnframed_) {
        window_->resize(outer_.shrunkBy(frame));
    }
    window_->move(topLeft_);
}

void OuterPlacement::settle() {
    settled_ = true;
    poll_.stop();
    if (window_) {
        window_->removeEventFilter(this);
        if (QWindow* handle = window_->windowHandle()) {
            handle->removeEventFilter(this);
        }
    }
}

}  // namespace kavrun
