/*
 * Puts GBK text on the desktop clipboard as Unicode and reports success only when reading the
 * clipboard back gives the same string.
 */
#include "platform/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/gbk.h"

namespace kavrun {

bool QtClipboard::setText(const Text& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return false;
    }
    const QString unicode = gbk::toUnicode(text);
    clipboard->setText(unicode);
    return clipboard->text() == unicode;
}

}  // namespace kavrun
