/*
 * Reads the shared-mime-info package files into a map from type name to comments and globs.
 * ReadMimePackages orders the files and hands each to ReadPackage, which fills one shared map.
 * ReadType writes into the map's entry for each mime-type element, so a later file adds to a type
 * an earlier file began.
 */
#include "lookup/shared_mime_packages.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

namespace kavrun::testing {

namespace {

// Consumes the children of one mime-type element. A comment without a language goes to the
// default, a zh_CN one to its own field, and others are dropped; a repeated comment replaces the
// earlier one.
void ReadType(QXmlStreamReader& xml, MimeTypeEntry& entry) {
    while (xml.readNextStartElement()) {
        const QStringView element = xml.name();
        if (element == u"comment") {
            // A copy: the attributes are gone once the text is read.
            const QString lang = xml.attributes().value(QLatin1StringView("xml:lang")).toString();
            const QString text = xml.readElementText();
            if (lang.isEmpty()) {
                entry.defaultComment = text;
            } else if (lang == u"zh_CN") {
                entry.zhCnComment = text;
            }
        } else if (element == u"glob") {
            MimeGlob glob;
            glob.pattern = xml.attributes().value(QLatin1StringView("pattern")).toString();
            const QStringView weight = xml.attributes().value(QLatin1StringView("weight"));
            if (!weight.isEmpty()) {
                // A weight that is not a number becomes 0; a missing one keeps the default of 50.
                glob.weight = weight.toInt();
            }
            glob.caseSensitive =
                xml.attributes().value(QLatin1StringView("case-sensitive")) == u"true";
            entry.globs.push_back(glob);
            // Leaves the element so the loop reads its next sibling.
            xml.skipCurrentElement();
        } else if (element == u"glob-deleteall") {
            // Clears globs gathered so far, those of earlier files included, because the entry
            // persists across files.
            entry.globs.clear();
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
}

// Fails, with `error` set, on a file that cannot be opened, a root other than mime-info, or
// malformed XML; types read before the XML error stay in the map.
bool ReadPackage(const QString& path, QMap<QString, MimeTypeEntry>& types, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": cannot be read");
        return false;
    }
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != u"mime-info") {
        *error = path + QStringLiteral(": not a shared-mime-info package");
        return false;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() == u"mime-type") {
            const QString name = xml.attributes().value(QLatin1StringView("type")).toString();
            ReadType(xml, types[name]);
        } else {
            xml.skipCurrentElement();
        }
    }
    // The loop also ends on an error, so only this check tells a parse failure from the end of the
    // file.
    if (xml.hasError()) {
        *error = path + QStringLiteral(": ") + xml.errorString();
        return false;
    }
    return true;
}

}  // namespace

// The first failing file ends the whole read with an empty map.
QMap<QString, MimeTypeEntry> ReadMimePackages(const QString& folder, QString* error) {
    QMap<QString, MimeTypeEntry> types;
    const QDir dir(folder);
    // The database's own order: file names sorted, "Override.xml" last.
    QStringList files = dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    if (files.removeAll(QStringLiteral("Override.xml")) > 0) {
        files.append(QStringLiteral("Override.xml"));
    }
    if (files.isEmpty()) {
        *error = folder + QStringLiteral(": no package files");
        return {};
    }
    for (const QString& file : files) {
        if (!ReadPackage(dir.filePath(file), types, error)) {
            return {};
        }
    }
    return types;
}

// "*.tar.gz" gives "tar.gz"; "*.", "*.[ch]" and "*,v" give the empty text.
QString SimpleGlobExtension(const QString& pattern) {
    if (!pattern.startsWith(QStringLiteral("*.")) || pattern.size() == 2) {
        return {};
    }
    const QString extension = pattern.mid(2);
    for (const QChar c : extension) {
        if (c == u'*' || c == u'?' || c == u'[' || c == u']') {
            return {};
        }
    }
    return extension;
}

}  // namespace kavrun::testing
