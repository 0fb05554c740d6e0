#include "exchange/exchange_text.h"

namespace kavrun {

namespace {

constexpr std::string_view kRecordSeparator = ";;;";
constexpr std::string_view kFieldSeparator = ",,,";

// All records 1 to N in order, each as extension + fieldJoin + annotation,
// with recordJoin before every record but the first.
Text FormatRecords(ExtensionDatabase& database, std::string_view fieldJoin,
                   std::string_view recordJoin) {
    Text text;
    const long long count = database.RecordCount();
    text.reserve(static_cast<std::size_t>(count) * 64);
    database.ReadRecords(1, count, [&](long long, const Text& extension, const Text& annotation) {
        if (!text.empty()) {
            text.append(recordJoin);
        }
        text.append(extension).append(fieldJoin).append(annotation);
    });
    return text;
}

}  // namespace

Text FormatReadableText(ExtensionDatabase& database) {
    return FormatRecords(database, "\r\n", "\r\n\r\n");
}

Text FormatExchangeText(ExtensionDatabase& database) {
    return FormatRecords(database, kFieldSeparator, kRecordSeparator);
}

std::vector<Text> SplitBySeparator(std::string_view text, std::string_view separator) {
    return text::split(text, separator);
}

std::vector<ImportEntry> ParseExchangeText(std::string_view text) {
    std::vector<ImportEntry> entries;
    for (const Text& piece : SplitBySeparator(text, kRecordSeparator)) {
        std::vector<Text> fields = SplitBySeparator(piece, kFieldSeparator);
        ImportEntry entry;
        if (!fields.empty()) {
            entry.extension = std::move(fields[0]);
        }
        if (fields.size() > 1) {
            entry.annotation = std::move(fields[1]);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace kavrun
