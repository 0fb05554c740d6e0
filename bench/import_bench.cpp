/*
 * Times a full Auto-policy import of 100 000 entries into a store of 100 000 indexed records, and
 * then the duplicate search on its own, both grouped and as a nested walk. Each import pass gets a
 * fresh fixture, built and torn down while timing is paused. Peak resident memory is reported
 * after all passes.
 */
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "bench_support.h"
#include "exchange/duplicate_walk.h"
#include "exchange/import_records.h"
#include "support/nested_walk.h"

namespace kavrun::bench {
namespace {

constexpr long long kRecords = 100000;
constexpr long long kEntries = 100000;

// Half of the entries are duplicates of stored records (upper-cased); of
// those, half carry a longer annotation and replace the stored record.
Text ImportText() {
    Text text;
    for (long long j = 1; j <= kEntries; ++j) {
        if (!text.empty()) {
            text += ";;;";
        }
        const bool duplicate = j % 2 == 0;
        const Text extension = Numbered(duplicate ? "E" : "new", j);
        // Stored annotations are 200 bytes. So j = 4 (300 bytes) replaces its record and j = 2
        // (100 bytes) is dropped.
        const std::size_t annotationBytes = duplicate && j % 4 == 0 ? 300 : 100;
        text += extension + ",,," + Text(annotationBytes, 'i');
    }
    return text;
}

long PeakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is divided by 1024 to give megabytes, with integer division truncating the result.
    return usage.ru_maxrss / 1024;
}

void BM_ImportAuto(benchmark::State& state) {
    const Text text = ImportText();
    for (auto _ : state) {
        state.PauseTiming();
        // The import changes the store, so every pass starts from a newly built one.
        auto fixture = std::make_unique<IndexedDatabase>(kRecords);
        ExtensionDatabase& db = fixture->db;
        Text input = text;
        NoReviewer reviewer;
        state.ResumeTiming();
        benchmark::DoNotOptimize(RunImport(db, std::move(input), DuplicatePolicy::Auto, reviewer));
        state.PauseTiming();
        // The record count is read while timing is paused, so the count does not add to the
        // measured time.
        state.counters["records_after"] = static_cast<double>(db.RecordCount());
        fixture.reset();
        state.ResumeTiming();
    }
    // The peak covers the whole process, including every fixture built across the three
    // iterations.
    state.counters["peak_rss_MB"] = static_cast<double>(PeakResidentMegabytes());
}
BENCHMARK(BM_ImportAuto)->Unit(benchmark::kMillisecond)->Iterations(3);

struct WalkInput {
    std::vector<Text> stored;
    std::vector<Text> entries;
};

WalkInput MakeWalkInput() {
    WalkInput input;
    for (long long i = 1; i <= kRecords; ++i) {
        input.stored.push_back(ExtensionOf(i));
    }
    for (long long j = 1; j <= kEntries; ++j) {
        // Even j gives "e" plus j, which matches stored record j exactly in this walk-only input.
        // Odd j gives a "new" name that matches no stored record.
        input.entries.push_back(Numbered(j % 2 == 0 ? "e" : "new", j));
    }
    return input;
}

// The stored index is ignored. An entry is kept when its index is 3 modulo 4 (3, 7, ...) and
// removed otherwise.
DuplicateAction AutoLike(std::size_t, std::size_t entry) {
    return entry % 4 == 3 ? DuplicateAction::KeepEntry : DuplicateAction::RemoveEntry;
}

// The duplicate search alone, grouped and as the plain nested walk.
void BM_DuplicateWalkGrouped(benchmark::State& state) {
    const WalkInput input = MakeWalkInput();
    // The same `removed` vector is passed by reference on every pass.
    std::vector<bool> removed;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            WalkDuplicates(KeyList(input.stored), KeyList(input.entries), AutoLike, removed));
    }
}
BENCHMARK(BM_DuplicateWalkGrouped)->Unit(benchmark::kMillisecond);

void BM_DuplicateWalkNested(benchmark::State& state) {
    const WalkInput input = MakeWalkInput();
    for (auto _ : state) {
        benchmark::DoNotOptimize(testing::NestedWalk(input.stored, input.entries, AutoLike).size());
    }
}
// This benchmark runs exactly one iteration, while the grouped walk runs as many as the library
// chooses.
BENCHMARK(BM_DuplicateWalkNested)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace kavrun::bench

BENCHMARK_MAIN();
