#pragma once

#include <QMimeDatabase>

#include <optional>

#include "platform/content_types.h"
#include "platform/mime_magic.h"
#include "platform/mime_registry.h"

namespace kavrun {

// The content types of the shared-mime-info database; classes and
// descriptions are the file-type registry's, as the lookup reads them.
class MimeContentTypes : public ContentTypes {
  public:
    ContentMatch typeOfContent(std::string_view head) override;
    std::vector<Text> typesOfExtension(const Text& extension) override;
    bool inherits(const Text& type, const Text& ancestor) override;
    Text describe(const Text& type) override;

  private:
    QMimeDatabase database_;
    MimeFileTypeRegistry registry_;
    // Read at the first file, not when the window is built.
    std::optional<MimeMagic> magic_;
};

}  // namespace kavrun
