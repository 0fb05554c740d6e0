#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

#include "lookup/file_identity.h"
#include "platform/mime_content_types.h"
#include "platform/system_clock.h"

namespace kavrun {

// Identifies the files that reach the running window: dropped on it, chosen
// with Ctrl+O, named on the command line, or handed over by a later start.
//
// One file is identified at a time, and only when the program is at rest in
// its event loop: never inside the wait of a handler (a message box, the text
// input dialog, the two-second title of an edit, a page being fetched, or an
// identification's own title and warning). A file that comes meanwhile waits
// and is taken up when that wait has ended. One file waits at most: a newer
// one takes the place of the one waiting, because the window shows one file
// at a time and the file named last is the one the user looks for; a flood
// (the desktop opening hundreds of files with the program) costs two
// identifications, not hundreds of boxes one after another.
class FileOpener : public QObject {
  public:
    FileOpener(TextBox& extensionBox, WindowView& window, MessageBoxes& messages);

    // Identifies the file once the program is at rest (see above).
    void openLater(const QString& path);
    // Files are identified from now on; before, while the start may still
    // show its own boxes, they only wait.
    void startServing();

  private:
    void takeUpWaiting();

    SystemClock clock_;
    QtEventPump events_;
    MimeContentTypes types_;
    FileIdentityContext context_;
    std::optional<std::filesystem::path> waiting_;
    bool serving_ = false;
    bool identifying_ = false;
    QTimer next_;
};

// Ctrl+O on the window: the keyboard's way to a file, chosen in a dialog
// (`choose` gives its path, empty when cancelled), then opened with `open`.
void BindOpenFileShortcut(QWidget& window, std::function<QString()> choose,
                          std::function<void(const QString& path)> open);

// The desktop's file dialog for choosing the file to identify.
QString ChooseFileToIdentify(QWidget* parent);

}  // namespace kavrun
