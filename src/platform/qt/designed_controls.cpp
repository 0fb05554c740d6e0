/*
 * Helpers for the designed windows: the SongTi font, a palette change that controls how selections
 * show, and accessible texts made from UTF-8 literals.
 */
#include "platform/qt/designed_controls.h"

#include <QPalette>

namespace kavrun {

QFont SongTi(int points, bool bold) {
    return QFont(U("宋体"), points, bold ? QFont::Bold : QFont::Normal);
}

// When visible, the inactive palette copies the active highlight colours; otherwise it takes the
// base and text colours, so an unfocused selection looks unselected.
void KeepSelectionVisible(QWidget* edit, bool visible) {
    QPalette colours = edit->palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     visible ? colours.color(QPalette::Active, QPalette::Highlight)
                             : colours.color(QPalette::Active, QPalette::Base));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     visible ? colours.color(QPalette::Active, QPalette::HighlightedText)
                             : colours.color(QPalette::Active, QPalette::Text));
    edit->setPalette(colours);
}

void NameForAssistiveTools(QWidget* control, const char* name, const char* description) {
    control->setAccessibleName(U(name));
    control->setAccessibleDescription(U(description));
}

}  // namespace kavrun
