#pragma once

#include <QPointer>

#include <functional>

#include "platform/seams.h"

#include "platform/qt/annotation_edit.h"

namespace kavrun {

// The multi-line annotation box. Line breaks read as CR LF. The user may type
// at most `typingLimit` GBK bytes; text set by the program is not limited.
// A paste, a drop or an input method's commit is cut to what fits before it
// is inserted; typed keys beyond the limit are taken back.
// Its change handler runs for user edits and at once for every text set.
class AnnotationBox : public TextBox, public ResizableControl {
  public:
    AnnotationBox(AnnotationEdit* edit, long long typingLimit);
    ~AnnotationBox() override;
    AnnotationBox(const AnnotationBox&) = delete;
    AnnotationBox& operator=(const AnnotationBox&) = delete;
    void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }
    Text text() const override;
    void setText(const Text& text) override;
    void resize(int width, int height) override;

  private:
    QString fitTyped(const QString& incoming) const;
    void userEdited();
    void changed();

    QPointer<AnnotationEdit> edit_;
    QMetaObject::Connection contentsChanged_;
    QMetaObject::Connection textChanged_;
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
