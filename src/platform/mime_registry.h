#pragma once

#include <QMimeDatabase>

#include "platform/seams.h"

namespace kavrun {

// The file-type registry of this desktop: the shared-mime-info database.
// The class of an extension is the MIME type with the simple glob
// "*." + extension, matched as the registry's keys are, ignoring ASCII case:
// the lower-case form of the extension decides, so a case-sensitive glob
// counts only in its lower-case spelling. Of equal globs the heaviest wins,
// then the type whose name sorts first (the pick QMimeDatabase makes for a
// file name alone). The description of a class is its comment in Simplified
// Chinese, else its default comment; a type without either has none.
class MimeFileTypeRegistry : public FileTypeRegistry {
  public:
    Text defaultValue(const Text& key) override;

  private:
    Text classOfExtension(const QString& extension);
    Text describeClass(const QString& name);

    QMimeDatabase database_;
};

// A type's comment in Simplified Chinese, else its default comment; empty
// when it has neither.
Text DescribeMimeType(const QMimeType& type);

}  // namespace kavrun
