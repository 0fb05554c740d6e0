#include "window/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kavrun {

bool LoadQtTranslations(const QLocale& locale) {
    // The program's own texts are Chinese whatever the locale; the toolkit's
    // follow the locale only where its first language for texts (LANGUAGE,
    // LC_MESSAGES, LANG) is Chinese, which also spares every other start the
    // search for a translation file.
    const QStringList languages = locale.uiLanguages();
    if (languages.isEmpty() || !languages.front().startsWith(QLatin1String("zh")) ||
        QCoreApplication::instance() == nullptr) {
        return false;
    }
    // Owned by the application and installed before any window exists, so no
    // window is sent a language change. The file is mapped, not read.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

}  // namespace kavrun
