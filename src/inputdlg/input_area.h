#pragma once

#include <QPlainTextEdit>

#include <functional>

namespace kavrun {

// The dialog's input area: a multi-line box that never takes Tab, filters the
// characters of the typed-value modes, and hands each key to a handler first.
class InputArea : public QPlainTextEdit {
  public:
    explicit InputArea(QWidget* parent);

    void setMode(int mode);
    int mode() const { return mode_; }

    // Runs for each key going down, with the key code and the modifier bits
    // (1 Ctrl, 2 Shift, 4 Alt); true keeps the key from the box.
    std::function<bool(int keyCode, int modifiers)> onKeyDown;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    QString allowed(const QString& typed) const;

    int mode_ = 0;
};

}  // namespace kavrun
