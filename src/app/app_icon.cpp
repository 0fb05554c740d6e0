#include "app/app_icon.h"

#include <QApplication>

namespace kavrun {

QIcon AppIcon() {
    return QIcon(QStringLiteral(":/kavrun/kavrun.png"));
}

QString DesktopEntryId() {
    return QStringLiteral(KAVRUN_APP_ID);
}

void UseProgramIdentity() {
    QApplication::setWindowIcon(AppIcon());
    QGuiApplication::setDesktopFileName(DesktopEntryId());
}

}  // namespace kavrun
