#pragma once

#include <QMimeDatabase>

#include "platform/seams.h"

namespace kavrun {

// The file-type registry of this desktop: the shared-mime-info database.
// The class of an extension is the MIME type with the literal glob
// "*." + extension (ASCII case ignored); its description is the type's comment
// in Simplified Chinese where the database has one, else its default comment;
// a type without either has none.
class MimeFileTypeRegistry : public FileTypeRegistry {
  public:
    Text defaultValue(const Text& key) override;

  private:
    Text classOfExtension(const QString& extension);
    Text describeClass(const QString& name);

    QMimeDatabase database_;
};

}  // namespace kavrun
