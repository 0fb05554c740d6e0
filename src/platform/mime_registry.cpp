#include "platform/mime_registry.h"

#include <QLocale>

#include "platform/gbk.h"

namespace kavrun {

namespace {

bool equalIgnoringAsciiCase(QStringView a, QStringView b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z') {
            x = static_cast<char16_t>(x - u'A' + u'a');
        }
        if (y >= u'A' && y <= u'Z') {
            y = static_cast<char16_t>(y - u'A' + u'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

QString asciiLower(const QString& text) {
    QString lowered = text;
    for (QChar& c : lowered) {
        if (c >= u'A' && c <= u'Z') {
            c = QChar(c.unicode() - u'A' + u'a');
        }
    }
    return lowered;
}

}  // namespace

Text MimeFileTypeRegistry::defaultValue(const Text& key) {
    if (key.empty() || key.find('\0') != Text::npos) {
        return {};
    }
    if (key.front() == '.') {
        return classOfExtension(gbk::toUnicode(std::string_view(key).substr(1)));
    }
    return describeClass(gbk::toUnicode(key));
}

Text MimeFileTypeRegistry::classOfExtension(const QString& extension) {
    // An extension cannot hold a folder separator.
    if (extension.isEmpty() || extension.contains(QLatin1Char('/'))) {
        return {};
    }
    // The database answers only the heaviest of the globs that match; among
    // those, the type with the literal glob whose name sorts first.
    const QString lowered = asciiLower(extension);
    const QString glob = QStringLiteral("*.") + lowered;
    const QList<QMimeType> types = database_.mimeTypesForFileName(QStringLiteral("x.") + lowered);
    QString chosen;
    for (const QMimeType& type : types) {
        if (!type.isValid() || type.isDefault()) {
            continue;
        }
        if (!chosen.isEmpty() && type.name() >= chosen) {
            continue;
        }
        for (const QString& pattern : type.globPatterns()) {
            if (equalIgnoringAsciiCase(pattern, glob)) {
                chosen = type.name();
                break;
            }
        }
    }
    return gbk::fromUnicode(chosen);
}

Text MimeFileTypeRegistry::describeClass(const QString& name) {
    const QMimeType type = database_.mimeTypeForName(name);
    if (!type.isValid() || type.isDefault()) {
        return {};
    }
    return DescribeMimeType(type);
}

Text DescribeMimeType(const QMimeType& type) {
    // The comment follows the default locale; the program's language is
    // Simplified Chinese whatever the desktop's is.
    const QLocale previous;
    QLocale::setDefault(
        QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    const QString comment = type.comment();
    QLocale::setDefault(previous);
    // Without a comment in any language asked for, the toolkit gives the
    // type's name, which is no description.
    if (!type.isValid() || comment == type.name()) {
        return {};
    }
    return gbk::fromUnicode(comment);
}

}  // namespace kavrun
