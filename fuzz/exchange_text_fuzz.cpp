// The exchange text reader: any bytes are read without a fault, and records
// written in the exchange form read back as the same entries wherever the
// form can carry them.

#include <cstdint>

#include "exchange/exchange_text.h"
#include "fuzz_support.h"
#include "platform/text.h"

namespace kavrun::fuzz {
namespace {

// Records served from memory to the formatters, which walk the table with
// RecordCount and ReadRecords.
class RecordsInMemory : public ExtensionDatabase {
  public:
    explicit RecordsInMemory(std::vector<ImportEntry> records) : records_(std::move(records)) {}

    long long RecordCount() override { return static_cast<long long>(records_.size()); }
    bool ReadRecords(long long first, long long last, const RecordVisitor& visit) override {
        for (long long number = first; number <= last; ++number) {
            const ImportEntry& record = records_.at(static_cast<std::size_t>(number - 1));
            visit(number, record.extension, record.annotation);
        }
        return true;
    }

  private:
    std::vector<ImportEntry> records_;
};

bool HoldsNoSeparator(std::string_view field) {
    return text::find(field, ";;;") == -1 && text::find(field, ",,,") == -1;
}

// A field followed by a separator comes back unchanged when it holds none and
// its end cannot run into the separator: no lead byte waiting for a trail
// byte, no last byte that starts the separator early.
bool CarriedBefore(std::string_view field, char separatorByte) {
    return HoldsNoSeparator(field) && EndsOnCharacterBoundary(field) &&
           (field.empty() || field.back() != separatorByte);
}

void CheckAnyText(std::string_view input) {
    const std::vector<ImportEntry> entries = ParseExchangeText(input);
    KAVRUN_FUZZ_CHECK(entries.size() == text::split(input, ";;;").size(), Hex(input));
    for (const ImportEntry& entry : entries) {
        KAVRUN_FUZZ_CHECK(text::find(entry.extension, ";;;") == -1, Hex(input));
        KAVRUN_FUZZ_CHECK(text::find(entry.extension, ",,,") == -1, Hex(input));
        KAVRUN_FUZZ_CHECK(text::find(entry.annotation, ";;;") == -1, Hex(input));
        KAVRUN_FUZZ_CHECK(text::find(entry.annotation, ",,,") == -1, Hex(input));
        KAVRUN_FUZZ_CHECK(entry.extension.size() + entry.annotation.size() <= input.size(),
                          Hex(input));
    }
}

// The pieces of the input taken as extension, annotation, extension, ...
void CheckRoundTrip(const std::vector<std::string>& pieces) {
    std::vector<ImportEntry> records;
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        records.push_back({pieces[i], pieces[i + 1]});
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The last annotation is followed by nothing.
        const bool last = i + 1 == records.size();
        if (!CarriedBefore(records[i].extension, ',') ||
            !(last ? HoldsNoSeparator(records[i].annotation)
                   : CarriedBefore(records[i].annotation, ';'))) {
            return;
        }
    }
    RecordsInMemory database(records);
    const Text exchange = FormatExchangeText(database);
    const std::vector<ImportEntry> readBack = ParseExchangeText(exchange);
    KAVRUN_FUZZ_CHECK(readBack == records, Hex(exchange));

    // The readable form is not for reading back: without separators in it, it
    // is one entry, the whole text as the extension.
    const Text readable = FormatReadableText(database);
    if (!readable.empty() && text::find(readable, ";;;") == -1 &&
        text::find(readable, ",,,") == -1) {
        const std::vector<ImportEntry> one = ParseExchangeText(readable);
        KAVRUN_FUZZ_CHECK(
            one.size() == 1 && one[0].extension == readable && one[0].annotation.empty(),
            Hex(readable));
    }
}

}  // namespace
}  // namespace kavrun::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavrun::fuzz;
    CheckAnyText(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckRoundTrip(Pieces(data, size));
    return 0;
}
