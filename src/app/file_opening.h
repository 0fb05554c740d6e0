#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

#include "lookup/file_identity.h"
#include "platform/mime_content_types.h"
#include "platform/system_clock.h"

namespace kavrun {

// Identifies the files that reach the running window: dropped on it, named
// on the command line, or handed over by a later start.
class FileOpener : public QObject {
  public:
    FileOpener(TextBox& extensionBox, WindowView& window, MessageBoxes& messages);

    // Identifies the file once the event that brought it is done: a drop is
    // finished, and a hand-over answered, before the title status waits.
    void openLater(const QString& path);

  private:
    SystemClock clock_;
    QtEventPump events_;
    MimeContentTypes types_;
    FileIdentityContext context_;
};

// Ctrl+O on the window: the keyboard's way to a file, chosen in a dialog
// (`choose` gives its path, empty when cancelled), then opened with `open`.
void BindOpenFileShortcut(QWidget& window, std::function<QString()> choose,
                          std::function<void(const QString& path)> open);

// The desktop's file dialog for choosing the file to identify.
QString ChooseFileToIdentify(QWidget* parent);

}  // namespace kavrun
