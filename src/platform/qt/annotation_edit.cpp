/*
 * Passes pastes, drops and input-method commits through fitInsertion before QPlainTextEdit inserts
 * them; when no fitInsertion is set, both overrides fall straight through to the base class.
 */
#include "platform/qt/annotation_edit.h"

#include <QInputMethodEvent>
#include <QMimeData>

namespace kavrun {

void AnnotationEdit::insertFromMimeData(const QMimeData* source) {
    if (!fitInsertion || source == nullptr) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Only the plain text: a plain-text box has no use for the other forms.
    QMimeData fitted;
    fitted.setText(fitInsertion(source->text()));
    QPlainTextEdit::insertFromMimeData(&fitted);
}

void AnnotationEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!fitInsertion || event->commitString().isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    const QString fitted = fitInsertion(event->commitString());
    // If the length is unchanged, everything fit, so the original event goes through untouched.
    if (fitted.size() == event->commitString().size()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // The preedit and its attributes are kept, so composing continues; only the commit string is
    // shortened.
    QInputMethodEvent trimmed(event->preeditString(), event->attributes());
    trimmed.setCommitString(fitted, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&trimmed);
    event->accept();
}

}  // namespace kavrun
