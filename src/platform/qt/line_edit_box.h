#pragma once

#include <QPointer>

#include <functional>

#include "platform/seams.h"

class QLineEdit;

namespace kavrun {

// A one-line edit box whose change handler runs for user edits and, at once,
// for every text set by the program, even an unchanged one.
class LineEditBox : public TextBox {
  public:
    explicit LineEditBox(QLineEdit* edit);
    void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }
    Text text() const override;
    void setText(const Text& text) override;

  private:
    void changed();

    QPointer<QLineEdit> edit_;
    std::function<void()> onChange_;
};

}  // namespace kavrun
