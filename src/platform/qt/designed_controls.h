#pragma once

// Building a window as designed: each control named after its design name, at
// its designed place, in the design's font, with a name for assistive tools.

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

namespace kavrun {

// A literal of the program's UTF-8 sources.
inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// "宋体" is asked for first; the desktop falls back to a CJK font it has.
QFont SongTi(int points, bool bold = false);

template <typename Control>
Control* Place(Control* control, const char* designName, const QRect& place) {
    control->setObjectName(U(designName));
    control->setGeometry(place);
    return control;
}

// The selection of an edit box stays visible without the focus, or not.
void KeepSelectionVisible(QWidget* edit, bool visible);

void NameForAssistiveTools(QWidget* control, const char* name, const char* description);

}  // namespace kavrun
