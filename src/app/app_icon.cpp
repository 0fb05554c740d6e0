#include "app/app_icon.h"

namespace kavrun {

QIcon AppIcon() {
    return QIcon(QStringLiteral(":/kavrun/kavrun.png"));
}

}  // namespace kavrun
