/*
 * Shows a program-modal QMessageBox for each message kind and maps the pressed button back to the
 * program's answers. LayoutOf chooses the icon, the buttons and the Escape button; show relabels
 * the standard buttons in Chinese, runs the box and translates its result.
 */
#include "platform/qt/message_box_dialogs.h"

#include <QMessageBox>
#include <QPushButton>

#include "platform/gbk.h"

namespace kavrun {

namespace {

struct Layout {
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton escape;
};

Layout LayoutOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information:
            return {QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok};
        case MessageKind::Warning:
            return {QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok};
        case MessageKind::OkCancel:
            // Both question kinds that have Cancel use it as the Escape button, so Escape never
            // confirms.
            return {QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel,
                    QMessageBox::Cancel};
        case MessageKind::YesNoCancel:
            return {QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    QMessageBox::Cancel};
        case MessageKind::YesNo:
            return {QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
    }
    // Reached only for a value outside the enumeration, which gets a plain box with only OK.
    return {QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok};
}

}  // namespace

MessageAnswer QtMessageBoxes::show(MessageKind kind, const Text& message) {
    const Layout layout = LayoutOf(kind);
    QMessageBox box(layout.icon, QString::fromUtf8("信息："), gbk::toUnicode(message),
                    layout.buttons);
    box.setWindowModality(Qt::ApplicationModal);
    // A caption is applied only where the kind shows that button; for absent buttons box.button
    // gives null.
    const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
        {QMessageBox::Ok, "确定"},
        {QMessageBox::Cancel, "取消"},
        {QMessageBox::Yes, "是(&Y)"},
        {QMessageBox::No, "否(&N)"},
    };
    for (const auto& [button, caption] : captions) {
        if (QAbstractButton* shown = box.button(button)) {
            shown->setText(QString::fromUtf8(caption));
        }
    }
    // Escape presses this button: OK in the plain boxes, Cancel where there is one, otherwise No.
    box.setEscapeButton(layout.escape);
    // exec blocks until the box closes and returns the standard button that was pressed.
    switch (box.exec()) {
        case QMessageBox::Ok:
            return MessageAnswer::Ok;
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        default:
            // Closing the box counts as Cancel; an OK box has only OK.
            return (kind == MessageKind::Information || kind == MessageKind::Warning)
                       ? MessageAnswer::Ok
                       : MessageAnswer::Cancel;
    }
}

}  // namespace kavrun
