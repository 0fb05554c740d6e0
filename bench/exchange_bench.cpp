/*
 * Times turning an indexed 100 000-record database into two kinds of text, and parsing about 10 MB
 * of exchange text. A template over the formatter function lets both formats share one benchmark
 * body. The parse input is built once before timing, so only the parse itself is measured.
 */
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "exchange/exchange_text.h"

namespace kavrun::bench {
namespace {

constexpr long long kRecords = 100000;

template <Text (*Format)(ExtensionDatabase&)>
void BM_Format(benchmark::State& state) {
    // The fixture is built once per benchmark, before the timed loop, so creating and indexing the
    // records is not timed.
    IndexedDatabase fixture(kRecords);
    ExtensionDatabase& db = fixture.db;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const Text text = Format(db);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // The counter is the size of the last output only, since every pass formats the same records.
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Format<FormatReadableText>)
    ->Name("BM_FormatReadableText")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Format<FormatExchangeText>)
    ->Name("BM_FormatExchangeText")
    ->Unit(benchmark::kMillisecond);

void BM_ParseExchangeText(benchmark::State& state) {
    Text text;
    // Entries are appended until the text reaches at least 10 000 000 bytes, so the final size can
    // overshoot by up to one entry.
    for (long long i = 0; text.size() < 10 * 1000 * 1000; ++i) {
        text += ExtensionOf(i) + ",,," + Text(120, 'a') + "\r\n\xD6\xD0\xCE\xC4;;;";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseExchangeText(text).size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseExchangeText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavrun::bench

BENCHMARK_MAIN();
