#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "bench_support.h"
#include "lookup/extension_lookup.h"
#include "platform/mime_registry.h"
#include "support/fakes.h"

namespace kavrun::bench {
namespace {

constexpr long long kRecords = 100000;

// One keystroke: the lookup with the store at 100 000 records and the real
// MIME database, for a stored extension and for one that only the desktop knows.
void BM_KeystrokeLookup(benchmark::State& state, const char* typed) {
    IndexedDatabase fixture(kRecords);
    ExtensionDatabase& db = fixture.db;
    testing::FakeTextBox extensionBox;
    testing::FakeTextBox annotationBox;
    MimeFileTypeRegistry registry;
    LookupContext context{db, extensionBox, annotationBox, registry};
    extensionBox.value = typed;
    for (auto _ : state) {
        ExtensionLookup(context);
        benchmark::DoNotOptimize(annotationBox.value.data());
    }
}
BENCHMARK_CAPTURE(BM_KeystrokeLookup, stored, "E777")->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_KeystrokeLookup, desktop_type, "docx")
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_KeystrokeLookup, unknown, "abc1")->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kavrun::bench

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
