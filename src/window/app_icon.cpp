#include "window/app_icon.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include "window/icon_pixels.h"

namespace kavrun {

QIcon AppIcon() {
    // The pixels as they were decoded at build time: no PNG to decode at start.
    const QImage pixels(reinterpret_cast<const uchar*>(kIconPixels.pixels), kIconPixels.width,
                        kIconPixels.height, QImage::Format_ARGB32_Premultiplied);
    return QIcon(QPixmap::fromImage(pixels));
}

QString DesktopEntryId() {
    return QStringLiteral(KAVRUN_APP_ID);
}

void UseProgramIdentity() {
    QApplication::setWindowIcon(AppIcon());
    QGuiApplication::setDesktopFileName(DesktopEntryId());
}

}  // namespace kavrun
