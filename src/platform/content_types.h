#pragma once

// What the desktop's MIME database says about a file's content and name, for
// telling what a file really is. Types are MIME type names; descriptions are
// GBK texts.

#include <string_view>
#include <vector>

#include "platform/text.h"

namespace kavrun {

// What the content rules give for a file's first bytes.
struct ContentMatch {
    Text type;
    // The priority of the rule that matched (the database's 0 to 100; 50 is
    // the usual strength of a signature), or 0 when no rule did and the type
    // is one of the defaults below.
    int priority = 0;
};

class ContentTypes {
  public:
    virtual ~ContentTypes() = default;
    // The type that the content rules give for the first bytes of a file,
    // its name not looked at: "application/x-zerosize" for no bytes,
    // "text/plain" for text that no rule names (UTF-8, GBK, or UTF-16 with
    // or without a byte-order mark), "application/octet-stream" for other
    // bytes.
    virtual ContentMatch typeOfContent(std::string_view head) = 0;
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

// True when the first bytes read as text: a byte-order mark, or no control
// characters but tab, line and page breaks in the first 128 bytes, or
// UTF-16 of ASCII characters without a mark (every other byte zero).
bool LooksLikeText(std::string_view head);

}  // namespace kavrun
