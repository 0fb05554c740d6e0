// A long paste into the annotation box against its floor: the same box given
// only what fits (512 characters). The box works out what fits before it
// inserts anything, so the two stay close whatever the paste's length; the
// whole paste laid out by a plain box is shown beside them for scale.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>

#include "platform/qt/annotation_box.h"
#include "platform/qt/annotation_edit.h"

namespace kavrun::bench {
namespace {

QString Pasted(benchmark::State& state) {
    const bool chinese = state.range(1) != 0;
    return QString(state.range(0), chinese ? QChar(0x4E2D) : QChar(u'a'));
}

void PasteInto(QPlainTextEdit& edit, const QString& text, benchmark::State& state) {
    QApplication::clipboard()->setText(text);
    for (auto _ : state) {
        state.PauseTiming();
        edit.clear();
        state.ResumeTiming();
        edit.paste();
        benchmark::DoNotOptimize(edit.document()->characterCount());
    }
}

void BM_PasteIntoAnnotationBox(benchmark::State& state) {
    AnnotationEdit edit;
    AnnotationBox box(&edit, 512);
    PasteInto(edit, Pasted(state), state);
}

// Floor: what fits, pasted into the same box.
void BM_Floor_PasteWhatFits(benchmark::State& state) {
    AnnotationEdit edit;
    AnnotationBox box(&edit, 512);
    const bool chinese = state.range(1) != 0;
    PasteInto(edit, Pasted(state).left(chinese ? 256 : 512), state);
}

// For scale: a box without a limit takes in and lays out the whole paste.
void BM_Scale_PlainBoxTakesItAll(benchmark::State& state) {
    QPlainTextEdit edit;
    PasteInto(edit, Pasted(state), state);
}

void Sizes(benchmark::internal::Benchmark* bench) {
    bench->Args({1'000'000, 0})->Args({300'000, 1})->Unit(benchmark::kMicrosecond);
    bench->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_PasteIntoAnnotationBox)->Apply(Sizes);
BENCHMARK(BM_Floor_PasteWhatFits)->Apply(Sizes);
BENCHMARK(BM_Scale_PlainBoxTakesItAll)->Apply(Sizes)->Iterations(3);

}  // namespace
}  // namespace kavrun::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
