#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QTimer>

class QWidget;

namespace kavrun {

// Gives a top-level window its designed outer size, frame included, centred on
// the available area of its screen.
//
// The window manager's frame is known only some time after the window is
// mapped, and a size given before then is taken as the inside size. So the
// window is first sized as if it had no frame; once it is exposed the frame
// is asked for (Qt reads the window manager's _NET_FRAME_EXTENTS) on every
// expose, move and resize and on a short timer, and as soon as it is known
// the designed outer size and place are applied, once. A window the program
// resized in the meantime keeps its size and only takes its place. Under a
// window manager that draws no frame the wait ends after `kFrameWaitMs` and the
// window stays as it is, its outer size then being its inside size.
class OuterPlacement : public QObject {
  public:
    static constexpr int kFrameWaitMs = 3000;

    // Sizes and places `window` (not yet shown) and looks after it until its
    // frame is known. Owned by the window.
    static OuterPlacement* Apply(QWidget& window, QSize outer);

    // The frame was known and the design applied with it, or the wait ended.
    bool settled() const { return settled_; }
    bool framed() const { return framed_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    OuterPlacement(QWidget& window, QSize outer);
    void lookForFrame();
    void settle();

    QPointer<QWidget> window_;
    QSize outer_;
    QPoint topLeft_;
    QSize sizeAsIfUnframed_;
    QTimer poll_;
    int pollsLeft_;
    bool watchingHandle_ = false;
    bool settled_ = false;
    bool framed_ = false;
};

}  // namespace kavrun
