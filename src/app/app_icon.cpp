#include "app/app_icon.h"

#include <QApplication>
#include <QImageReader>
#include <QPixmap>

namespace kavrun {

QIcon AppIcon() {
    // Read as PNG outright: left to find the format itself, the reader loads
    // every image format plugin first, and the start would wait for them.
    QImageReader reader(QStringLiteral(":/kavrun/kavrun.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

QIcon ProgramIcon() {
    const QIcon set = QApplication::windowIcon();
    return set.isNull() ? AppIcon() : set;
}

QString DesktopEntryId() {
    return QStringLiteral(KAVRUN_APP_ID);
}

void UseProgramIdentity() {
    QApplication::setWindowIcon(AppIcon());
    QGuiApplication::setDesktopFileName(DesktopEntryId());
}

}  // namespace kavrun
