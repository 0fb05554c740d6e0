#pragma once

#include <QPointer>

#include <functional>

#include "platform/seams.h"

class QPlainTextEdit;

namespace kavrun {

// The multi-line annotation box. Line breaks read as CR LF. The user may type
// at most `typingLimit` GBK bytes; text set by the program is not limited.
// Its change handler runs for user edits and at once for every text set.
class AnnotationBox : public TextBox, public ResizableControl {
  public:
    AnnotationBox(QPlainTextEdit* edit, long long typingLimit);
    void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }
    Text text() const override;
    void setText(const Text& text) override;
    void resize(int width, int height) override;

  private:
    void userEdited();
    void changed();

    QPointer<QPlainTextEdit> edit_;
    long long typingLimit_;
    std::function<void()> onChange_;
    bool settingText_ = false;
    int lastEditPosition_ = 0;
    int lastEditAdded_ = 0;
};

// CR LF for the program, LF for the widget.
QString ToWidgetLines(const Text& text);
Text FromWidgetLines(const QString& text);

}  // namespace kavrun
