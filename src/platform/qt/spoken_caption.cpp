#include "platform/qt/spoken_caption.h"

#include <QRegularExpression>

namespace kavrun {

QString SpokenCaption(QString caption) {
    static const QRegularExpression marks(QStringLiteral("\\(&.\\)|&|\\.\\.\\.$|…$"));
    return caption.remove(marks).trimmed();
}

}  // namespace kavrun
