// Lookup and export beside their floors, in the same run, at 100 000 and
// 1 000 000 records. bench/run.sh turns the pairs into ratios.
//
// Floors: a lookup against one prepared indexed point query on an equal
// table; an export against one SELECT of all rows concatenated.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>

#include "bench_support.h"
#include "exchange/exchange_text.h"

namespace kavrun::bench {
namespace {

// One database per size for the whole run, with the floor's table beside it
// in a file of its own: the records, each with its key in an indexed column.
struct SizedFixture {
    explicit SizedFixture(long long count) : dir(MakeTempDir()), path(MakeDatabase(dir, count)) {
        OpenIndexed(db, path);
        const std::filesystem::path floorPath = dir / "floor.db";
        sqlite3_open(floorPath.c_str(), &floor);
        sqlite3_exec(floor,
                     "PRAGMA journal_mode=WAL; "
                     "CREATE TABLE t(id INTEGER PRIMARY KEY, key BLOB, extension BLOB, "
                     "annotation BLOB);",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(floor, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(floor, "INSERT INTO t(key, extension, annotation) VALUES(?1, ?2, ?3)",
                           -1, &insert, nullptr);
        db.ReadRecords(1, count,
                       [insert](long long, const Text& extension, const Text& annotation) {
                           const Text key = NormaliseKey(extension);
                           sqlite3_bind_blob(insert, 1, key.data(), static_cast<int>(key.size()),
                                             SQLITE_TRANSIENT);
                           sqlite3_bind_blob(insert, 2, extension.data(),
                                             static_cast<int>(extension.size()), SQLITE_TRANSIENT);
                           sqlite3_bind_blob(insert, 3, annotation.data(),
                                             static_cast<int>(annotation.size()), SQLITE_TRANSIENT);
                           sqlite3_step(insert);
                           sqlite3_reset(insert);
                       });
        sqlite3_finalize(insert);
        sqlite3_exec(floor, "CREATE INDEX t_key ON t(key); COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_prepare_v3(floor, "SELECT extension, annotation FROM t WHERE key = ?1 LIMIT 1", -1,
                           SQLITE_PREPARE_PERSISTENT, &pointQuery, nullptr);
    }
    ~SizedFixture() {
        sqlite3_finalize(pointQuery);
        sqlite3_close(floor);
        db.Close();
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    std::filesystem::path path;
    ExtensionDatabase db;
    sqlite3* floor = nullptr;
    sqlite3_stmt* pointQuery = nullptr;
};

SizedFixture& FixtureOf(long long count) {
    static std::map<long long, std::unique_ptr<SizedFixture>> fixtures;
    auto& fixture = fixtures[count];
    if (!fixture) {
        fixture = std::make_unique<SizedFixture>(count);
    }
    return *fixture;
}

// The keys looked up: spread over the table, the same for both sides.
Text KeyOfStep(long long step, long long count) {
    return ExtensionOf(1 + (step * 7919) % count);
}

void BM_Lookup(benchmark::State& state) {
    const long long count = state.range(0);
    ExtensionDatabase& db = FixtureOf(count).db;
    long long step = 0;
    for (auto _ : state) {
        db.GoTo(1);
        benchmark::DoNotOptimize(db.FindByIndex(KeyOfStep(step++, count)));
        benchmark::DoNotOptimize(db.ReadField(kAnnotationField));
    }
}

void BM_LookupFloor(benchmark::State& state) {
    const long long count = state.range(0);
    sqlite3_stmt* query = FixtureOf(count).pointQuery;
    long long step = 0;
    for (auto _ : state) {
        const Text key = NormaliseKey(KeyOfStep(step++, count));
        sqlite3_bind_blob(query, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(query) == SQLITE_ROW) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(query, 1));
            Text annotation(bytes, static_cast<std::size_t>(sqlite3_column_bytes(query, 1)));
            benchmark::DoNotOptimize(annotation.data());
        }
        sqlite3_reset(query);
    }
}

// Not a target's floor: the same point query on the same two files the store
// reads (the records and the index file beside them), through a connection of
// its own. Beside the floor above it shows what the index in a file of its
// own costs a lookup, and beside the lookup what the store adds to the query.
void BM_LookupSameFilesFloor(benchmark::State& state) {
    const long long count = state.range(0);
    const SizedFixture& fixture = FixtureOf(count);
    sqlite3* db = nullptr;
    sqlite3_open_v2(fixture.path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::string indexPath = (fixture.dir / "澈岚.ENX").string();
    sqlite3_stmt* attach = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS enx", -1, &attach, nullptr);
    sqlite3_bind_text(attach, 1, indexPath.c_str(), -1, SQLITE_STATIC);
    sqlite3_step(attach);
    sqlite3_finalize(attach);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v3(db,
                       "SELECT r.annotation FROM enx.keys AS k JOIN main.records AS r "
                       "ON r.id = k.id WHERE k.key = ?1 ORDER BY k.id LIMIT 1",
                       -1, SQLITE_PREPARE_PERSISTENT, &query, nullptr);
    long long step = 0;
    for (auto _ : state) {
        const Text key = NormaliseKey(KeyOfStep(step++, count));
        sqlite3_bind_blob(query, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(query) == SQLITE_ROW) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(query, 0));
            Text annotation(bytes, static_cast<std::size_t>(sqlite3_column_bytes(query, 0)));
            benchmark::DoNotOptimize(annotation.data());
        }
        sqlite3_reset(query);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
}

void BM_ExportExchange(benchmark::State& state) {
    ExtensionDatabase& db = FixtureOf(state.range(0)).db;
    for (auto _ : state) {
        const Text text = FormatExchangeText(db);
        benchmark::DoNotOptimize(text.data());
    }
}

void BM_ExportReadable(benchmark::State& state) {
    ExtensionDatabase& db = FixtureOf(state.range(0)).db;
    for (auto _ : state) {
        const Text text = FormatReadableText(db);
        benchmark::DoNotOptimize(text.data());
    }
}

// One SELECT of all rows, concatenated as the exchange form joins them.
void BM_ExportFloor(benchmark::State& state) {
    const SizedFixture& fixture = FixtureOf(state.range(0));
    sqlite3* db = nullptr;
    sqlite3_open_v2(fixture.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* all = nullptr;
    sqlite3_prepare_v2(db, "SELECT extension, annotation FROM records ORDER BY id", -1, &all,
                       nullptr);
    for (auto _ : state) {
        Text text;
        text.reserve(static_cast<std::size_t>(state.range(0)) * 64);
        while (sqlite3_step(all) == SQLITE_ROW) {
            if (!text.empty()) {
                text.append(";;;");
            }
            text.append(static_cast<const char*>(sqlite3_column_blob(all, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(all, 0)));
            text.append(",,,");
            text.append(static_cast<const char*>(sqlite3_column_blob(all, 1)),
                        static_cast<std::size_t>(sqlite3_column_bytes(all, 1)));
        }
        sqlite3_reset(all);
        benchmark::DoNotOptimize(text.data());
    }
    sqlite3_finalize(all);
    sqlite3_close(db);
}

// Each kavrun measurement right beside its floor, sizes in turn.
void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(10000)->Arg(100000)->Arg(1000000);
}
BENCHMARK(BM_LookupFloor)->Apply(Sizes)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Lookup)->Apply(Sizes)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LookupSameFilesFloor)->Apply(Sizes)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportFloor)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportExchange)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportReadable)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kavrun::bench

BENCHMARK_MAIN();
