/*
 * Routes files into identification in the window. A path handed over later is identified on a
 * later turn of the event loop. Ctrl+O opens a file dialog and passes the chosen path to a given
 * callback. Title status is shown through the window, using the opener's own clock and event pump.
 */
#include "app/file_opening.h"

#include <QFile>
#include <QFileDialog>
#include <QShortcut>
#include <QTimer>

#include "editing/title_status.h"

namespace kavrun {

FileOpener::FileOpener(TextBox& extensionBox, WindowView& window, MessageBoxes& messages)
    : context_{extensionBox, messages, types_,
               [this, &window](const Text& status, const std::function<void()>& whileShown) {
                   // The callback captures `this`, so it relies on the opener's clock_ and events_
                   // for as long as the context can call it.
                   ShowTitleStatus(status, window, clock_, events_, whileShown);
               }} {}

void FileOpener::openLater(const QString& path) {
    // The path is converted to the local 8-bit file-name encoding, so std::filesystem gets the
    // same bytes the system uses.
    const QByteArray file = QFile::encodeName(path);
    // A zero-delay timer runs only after the current event has been handled, so the drop or
    // hand-over finishes first. Using `this` as context drops the call if the opener is destroyed.
    QTimer::singleShot(0, this, [this, file] {
        IdentifyFile(context_, std::filesystem::path(file.toStdString()));
    });
}

void BindOpenFileShortcut(QWidget& window, std::function<QString()> choose,
                          std::function<void(const QString& path)> open) {
    // Parented to the window, so Qt deletes the shortcut along with the window.
    auto* shortcut = new QShortcut(QKeySequence::Open, &window);
    QObject::connect(shortcut, &QShortcut::activated, &window,
                     [choose = std::move(choose), open = std::move(open)] {
                         const QString path = choose();
                         // An empty path means the dialog was cancelled, so nothing is opened.
                         if (!path.isEmpty()) {
                             open(path);
                         }
                     });
}

QString ChooseFileToIdentify(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("选择要识别的文件"));
}

}  // namespace kavrun
