#pragma once

#include <QPlainTextEdit>

#include <functional>

namespace kavrun {

// The annotation box's widget. What a paste, a drop or an input method's
// commit is about to insert goes through `fitInsertion` first, so text beyond
// the box's typing limit is never inserted, nor laid out, at all: a paste of
// any size returns at once.
class AnnotationEdit : public QPlainTextEdit {
  public:
    explicit AnnotationEdit(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}

    // Given the text about to replace the selection, gives what may go in.
    std::function<QString(const QString& incoming)> fitInsertion;

  protected:
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
};

}  // namespace kavrun
