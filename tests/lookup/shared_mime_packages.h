#pragma once

// The shared-mime-info package files read on their own, as the peer that the
// registry's answers are held against.

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

namespace kavrun::testing {

struct MimeGlob {
    QString pattern;
    int weight = 50;
    bool caseSensitive = false;
};

struct MimeTypeEntry {
    QString zhCnComment;
    QString defaultComment;
    std::vector<MimeGlob> globs;
};

// Every type of the package files (*.xml) in the folder, by type name. A later
// file adds to a type of an earlier one; its comments replace the earlier
// ones, and <glob-deleteall/> drops the earlier globs. Empty when the folder
// holds no readable package file; `error` then says why.
QMap<QString, MimeTypeEntry> ReadMimePackages(const QString& folder, QString* error);

// The pattern's extension when it is a simple glob: "*." followed by text
// without wildcard characters; otherwise the empty text.
QString SimpleGlobExtension(const QString& pattern);

}  // namespace kavrun::testing
