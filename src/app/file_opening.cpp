#include "app/file_opening.h"

#include <QFile>
#include <QTimer>

namespace kavrun {

FileOpener::FileOpener(TextBox& extensionBox, WindowView& window, MessageBoxes& messages)
    : context_{extensionBox, window, messages, clock_, events_, types_} {}

void FileOpener::openLater(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    QTimer::singleShot(0, this, [this, file] {
        IdentifyFile(context_, std::filesystem::path(file.toStdString()));
    });
}

}  // namespace kavrun
