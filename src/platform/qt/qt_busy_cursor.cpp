/*
 * Pushes and pops Qt's busy override cursor; overrides stack, so each show needs one restore.
 */
#include "platform/qt/qt_busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace kavrun {

void QtBusyCursor::show() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
}

void QtBusyCursor::restore() {
    QGuiApplication::restoreOverrideCursor();
}

}  // namespace kavrun
