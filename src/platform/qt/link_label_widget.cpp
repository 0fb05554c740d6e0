/*
 * A QLabel drawn as a plain-text hyperlink that turns red while hovered and back to blue on leave;
 * left clicks and accessible presses reach the same handler.
 */
#include "platform/qt/link_label_widget.h"

#include <QMouseEvent>

#include "platform/gbk.h"
#include "platform/qt/accessible_roles.h"
#include "platform/qt/spoken_caption.h"

namespace kavrun {

LinkLabelWidget::LinkLabelWidget(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setColour(Qt::blue);
    // Registers the accessibility factory, so this label is exposed as a pressable link; the
    // registration itself happens only once per process.
    InstallAccessibleInterfaces();
}

void LinkLabelWidget::setCaption(const Text& caption) {
    caption_ = caption;
    setText(gbk::toUnicode(caption));
    // The accessible name comes from the converted text, while caption_ keeps the original GBK
    // bytes for caption().
    setAccessibleName(SpokenCaption(text()));
}

void LinkLabelWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    press();
}

void LinkLabelWidget::press() {
    if (onPress_) {
        onPress_();
    }
}

void LinkLabelWidget::enterEvent(QEnterEvent* event) {
    setColour(Qt::red);
    QLabel::enterEvent(event);
}

void LinkLabelWidget::leaveEvent(QEvent* event) {
    setColour(Qt::blue);
    QLabel::leaveEvent(event);
}

void LinkLabelWidget::setColour(const QColor& colour) {
    QPalette shade = palette();
    shade.setColor(QPalette::WindowText, colour);
    setPalette(shade);
}

}  // namespace kavrun
