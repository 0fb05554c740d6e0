#pragma once

// What the desktop's MIME database says about a file's content and name, for
// telling what a file really is. Types are MIME type names; descriptions are
// GBK texts.

#include <string_view>
#include <vector>

#include "platform/text.h"

namespace kavrun {

class ContentTypes {
  public:
    virtual ~ContentTypes() = default;
    // The type that the content rules give for the first bytes of a file,
    // its name not looked at: "application/x-zerosize" for no bytes,
    // "text/plain" for text that no rule names, "application/octet-stream"
    // for other bytes.
    virtual Text typeOfContent(std::string_view head) = 0;
    // The types that a file's name with this extension gives: the registry's
    // class of the extension first, then any other type with an equally
    // strong glob; none when the registry has no class for it.
    virtual std::vector<Text> typesOfExtension(const Text& extension) = 0;
    // True when `type` is `ancestor` or derives from it, directly or not.
    virtual bool inherits(const Text& type, const Text& ancestor) = 0;
    // The type's description in Simplified Chinese, else its default one;
    // empty when it has none.
    virtual Text describe(const Text& type) = 0;
};

}  // namespace kavrun
