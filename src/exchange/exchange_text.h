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

// One entry per ";;;" piece: its first ",,," field and its second.
std::vector<ImportEntry> ParseExchangeText(std::string_view text);

}  // namespace kavrun
