/*
 * Times the store's own work on a table of 100 000 records: indexed lookups of present and absent
 * keys, start-up (open, purge, index build) with and without marked records, and appends committed
 * one at a time. Each benchmark builds its own database before its loop, and pauses timing around
 * set-up and closing so only the store's work is counted.
 */
#include <benchmark/benchmark.h>

#include "bench_support.h"

namespace kavrun::bench {
namespace {

constexpr long long kRecords = 100000;

// What one keystroke asks of the store.
void BM_Lookup(benchmark::State& state) {
    IndexedDatabase fixture(kRecords);
    ExtensionDatabase& db = fixture.db;
    long long i = 0;
    for (auto _ : state) {
        db.GoTo(1);
        // The step 7919 spreads keys over the table: i = 1 gives record 7920, i = 13 gives 1 +
        // 102947 % 100000 = 2948.
        const bool found = db.FindByIndex(ExtensionOf(1 + (i++ * 7919) % kRecords));
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(db.ReadField(kAnnotationField));
    }
}
BENCHMARK(BM_Lookup)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LookupMissing(benchmark::State& state) {
    IndexedDatabase fixture(kRecords);
    ExtensionDatabase& db = fixture.db;
    for (auto _ : state) {
        // The current record is put back after the find, so each iteration starts where the
        // previous one did.
        const long long before = db.RecordNumber();
        db.GoTo(1);
        benchmark::DoNotOptimize(db.FindByIndex("no such extension"));
        db.GoTo(before);
    }
}
BENCHMARK(BM_LookupMissing)->Repetitions(5)->ReportAggregatesOnly(true);

// The store's work at start-up: open, purge, build the index.
void OpenAsAtStartUp(ExtensionDatabase& db, const std::filesystem::path& path) {
    db.Open(path);
    db.PurgeDeleted();
    db.CreateIndex(kIndexName, IgnoreCase | IgnoreSpaces, kExtensionFieldName);
}

void BM_StartUp(benchmark::State& state) {
    const auto dir = MakeTempDir();
    const auto path = MakeDatabase(dir, kRecords);
    for (auto _ : state) {
        ExtensionDatabase db;
        OpenAsAtStartUp(db, path);
        state.PauseTiming();
        db.Close();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
// The iteration count is fixed because each iteration opens the table and builds its index.
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(5);

// Start-up with 1000 records left marked by an earlier run.
void BM_StartUpWithMarkedRecords(benchmark::State& state) {
    const auto dir = MakeTempDir();
    const auto path = MakeDatabase(dir, kRecords);
    for (auto _ : state) {
        state.PauseTiming();
        {
            ExtensionDatabase db;
            db.Open(path);
            db.BeginBatch();
            for (long long i = 1; i <= 1000; ++i) {
                // This marks records 50, 100, … 50000, which is 1000 records in one committed
                // batch. The writer is closed at the end of the scope, before the timed open.
                db.GoTo(i * 50);
                db.MarkDeleted();
            }
            db.EndBatch(true);
        }
        state.ResumeTiming();
        ExtensionDatabase db;
        OpenAsAtStartUp(db, path);
        state.PauseTiming();
        db.Close();
        // The purge removed the marked records, so the database is built again for the next
        // iteration.
        std::filesystem::remove(path);
        MakeDatabase(dir, kRecords);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartUpWithMarkedRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

// Appends one after another, each committed (and synced) on its own.
void BM_AppendEachCommitted(benchmark::State& state) {
    IndexedDatabase fixture(0);
    ExtensionDatabase& db = fixture.db;
    const Text annotation(200, 'a');
    long long i = 0;
    for (auto _ : state) {
        db.AppendRecord(ExtensionOf(++i), annotation);
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Real time is used so that the wait for each commit's sync is counted.
BENCHMARK(BM_AppendEachCommitted)
    ->Iterations(kRecords)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kavrun::bench

BENCHMARK_MAIN();
