/*
 * Intercepts drag and drop on a window and on the child widgets it has at construction, and takes
 * only drags that carry a local file. For those it claims the event as a copy or link, never a
 * move, and on a drop hands the first local file's path to the callback. Any other drag falls
 * through to the widgets' own handling.
 */
#include "window/file_drop_filter.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace kavrun {

namespace {

// The file is only read: a drop never lets the source move it away (a move
// accepted would have a file manager delete the original).
bool AcceptAsCopy(QDropEvent* event) {
    // Copy is tried before link; a source that offers only a move gets neither, and the caller
    // then ignores the event.
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event->possibleActions() & action) {
            event->setDropAction(action);
            event->accept();
            return true;
        }
    }
    return false;
}

}  // namespace

FileDropFilter::FileDropFilter(QWidget& window, std::function<void(const QString& path)> onDrop)
    : QObject(&window), onDrop_(std::move(onDrop)) {
    window.setAcceptDrops(true);
    window.installEventFilter(this);
    // Only the children existing now get the filter; widgets added later keep their own drop
    // handling.
    for (QWidget* child : window.findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

QString FileDropFilter::FirstLocalFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    // Addresses that are not local files are skipped, so a mix of web and file addresses still
    // yields the first file.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return {};
}

bool FileDropFilter::eventFilter(QObject* /*watched*/, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // DragEnter is handled through the same cast because a drag enter event is a kind of
            // drag move event.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // False leaves a drag without a file to the control, as before.
            if (FirstLocalFile(drag->mimeData()).isEmpty()) {
                return false;
            }
            if (!AcceptAsCopy(drag)) {
                drag->ignore();
            }
            // The event is consumed even when refused, so the control under the cursor never
            // inserts the file's address as text.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QString file = FirstLocalFile(drop->mimeData());
            if (file.isEmpty()) {
                return false;
            }
            if (AcceptAsCopy(drop)) {
                onDrop_(file);
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace kavrun
