/*
 * Builds the readable and exchange texts from all stored records and splits exchange text back
 * into entries, either as views into the source or as owned copies made from those views.
 */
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
    // The reservation is only an estimate of 64 bytes per record; the text grows past it as
    // needed.
    text.reserve(static_cast<std::size_t>(count) * 64);
    database.ReadRecords(1, count, [&](long long, const Text& extension, const Text& annotation) {
        // Each record appends at least fieldJoin, so the text is non-empty after the first record
        // and this test adds recordJoin before every later one.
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

std::vector<ImportEntryView> ParseExchangeViews(std::string_view text) {
    std::vector<ImportEntryView> entries;
    const std::vector<std::string_view> pieces = text::splitViews(text, kRecordSeparator);
    entries.reserve(pieces.size());
    for (const std::string_view piece : pieces) {
        // The piece's first ",,," field, and the one after it.
        ImportEntryView entry;
        // The offsets below treat the found position as counting from 1: for the piece
        // "txt,,,Plain", first is 4, the extension is the 3 bytes "txt" and annotationStart is 6.
        const long long first = text::find(piece, kFieldSeparator);
        // A piece without a separator is all extension, with an empty annotation.
        if (first < 0) {
            entry.extension = piece;
        } else {
            const auto annotationStart =
                static_cast<std::size_t>(first - 1) + kFieldSeparator.size();
            entry.extension = piece.substr(0, static_cast<std::size_t>(first - 1));
            const long long second =
                text::find(piece, kFieldSeparator, static_cast<long long>(annotationStart) + 1);
            // Anything from a second separator on is dropped.
            entry.annotation =
                second < 0 ? piece.substr(annotationStart)
                           : piece.substr(annotationStart,
                                          static_cast<std::size_t>(second - 1) - annotationStart);
        }
        entries.push_back(entry);
    }
    return entries;
}

std::vector<ImportEntry> ParseExchangeText(std::string_view text) {
    std::vector<ImportEntry> entries;
    for (const ImportEntryView& view : ParseExchangeViews(text)) {
        entries.push_back({Text(view.extension), Text(view.annotation)});
    }
    return entries;
}

}  // namespace kavrun
