#include "window/file_opening.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QShortcut>
#include <QThread>

#include <utility>

#include "editing/title_status.h"

namespace kavrun {

namespace {
// How often a waiting file looks again whether the wait it came in has ended.
constexpr int kLookAgainMs = 25;

// True when the event being handled is the only one under way: no handler
// below it waits (pumping events, or in the event loop of a modal box).
bool NothingElseUnderWay() {
    // Qt notes in every event posted for a deferred delete how deep the
    // program is: the event loops running plus the events being delivered.
    // The event being handled now is one delivery; a wait below it adds a
    // delivery (a handler pumping events) or an event loop (a modal box).
    QObject probe;
    auto* marker = new QDeferredDeleteEvent();
    QCoreApplication::postEvent(&probe, marker);  // taken back with the probe
    const int depth = marker->loopLevel();
    const int loops = QThread::currentThread()->loopLevel();
    return loops <= 1 && depth - loops == 1;
}
}  // namespace

FileOpener::FileOpener(TextBox& extensionBox, WindowView& window, MessageBoxes& messages)
    : context_{extensionBox, messages, types_,
               [this, &window](const Text& status, const std::function<void()>& whileShown) {
                   ShowTitleStatus(status, window, clock_, events_, whileShown);
               }} {
    next_.setSingleShot(true);
    QObject::connect(&next_, &QTimer::timeout, this, [this] { takeUpWaiting(); });
}

void FileOpener::openLater(const QString& path) {
    waiting_ = std::filesystem::path(QFile::encodeName(path).toStdString());
    if (serving_ && !next_.isActive()) {
        next_.start(0);
    }
}

void FileOpener::startServing() {
    serving_ = true;
    if (waiting_) {
        next_.start(0);
    }
}

void FileOpener::takeUpWaiting() {
    if (!waiting_) {
        return;
    }
    if (identifying_ || !NothingElseUnderWay()) {
        next_.start(kLookAgainMs);
        return;
    }
    const std::filesystem::path file = *std::exchange(waiting_, std::nullopt);
    identifying_ = true;
    IdentifyFile(context_, file);
    identifying_ = false;
    if (waiting_) {
        next_.start(0);
    }
}

void BindOpenFileShortcut(QWidget& window, std::function<QString()> choose,
                          std::function<void(const QString& path)> open) {
    auto* shortcut = new QShortcut(QKeySequence::Open, &window);
    QObject::connect(shortcut, &QShortcut::activated, &window,
                     [choose = std::move(choose), open = std::move(open)] {
                         const QString path = choose();
                         if (!path.isEmpty()) {
                             open(path);
                         }
                     });
}

QString ChooseFileToIdentify(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("选择要识别的文件"));
}

}  // namespace kavrun
