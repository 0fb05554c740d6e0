#pragma once

#include <QLocale>

namespace kavrun {

// Under a Chinese locale (for texts), installs Qt's own Chinese translation (qtbase, from
// qt6-translations-l10n) so the toolkit's texts (the file dialog's labels and
// buttons, a line edit's menu) are Chinese like the program's. Under another
// locale nothing is loaded. Needs the application object; true when the
// translation was installed.
bool LoadQtTranslations(const QLocale& locale = QLocale());

}  // namespace kavrun
