#pragma once

// The two text forms of all records, and the reader of the exchange form.
// Exchange form: extension ",,," annotation, records joined by ";;;".
// Readable form: extension CR LF annotation, records joined by CR LF CR LF.

#include <vector>

#include "store/extension_database.h"

namespace kavrun {

struct ImportEntry {
    Text extension;
    Text annotation;
    bool operator==(const ImportEntry&) const = default;
};

Text FormatReadableText(ExtensionDatabase& database);
Text FormatExchangeText(ExtensionDatabase& database);

// Pieces between separators, scanned one GBK character at a time.
std::vector<Text> SplitBySeparator(std::string_view text, std::string_view separator);

// An entry as views into the text it was read from.
struct ImportEntryView {
    std::string_view extension;
    std::string_view annotation;
};

// One entry per ";;;" piece: its first ",,," field and its second.
std::vector<ImportEntry> ParseExchangeText(std::string_view text);
// The same entries without copying: views into `text`, which must outlive them.
std::vector<ImportEntryView> ParseExchangeViews(std::string_view text);

}  // namespace kavrun
