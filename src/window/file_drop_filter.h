#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QMimeData;
class QWidget;

namespace kavrun {

// Takes a file dropped anywhere on a window: on the window itself and on its
// controls, whose own handling would insert the file's address as text.
// Drags that carry no local file go on as before.
class FileDropFilter : public QObject {
  public:
    FileDropFilter(QWidget& window, std::function<void(const QString& path)> onDrop);

    // The first local file among the dragged addresses; empty when none.
    static QString FirstLocalFile(const QMimeData* data);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void(const QString& path)> onDrop_;
};

}  // namespace kavrun
