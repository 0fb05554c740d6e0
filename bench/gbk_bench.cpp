// The GBK conversion against ICU's own code page 936 converter (through Qt)
// on the same text: the floor is a converter kept open and reused, which is
// the fastest ICU allows but carries its state from one text to the next.

#include <QStringDecoder>
#include <QStringEncoder>

#include <benchmark/benchmark.h>

#include "platform/gbk.h"

namespace kavrun::bench {
namespace {

// An annotation-like line: ASCII, common characters, punctuation.
QString Line() {
    return QString::fromUtf8("txt,,,纯文本文件（Plain Text），用记事本打开。\r\n");
}

// Whole lines are appended until there are at least `units` UTF-16 units, so the text can run past
// the target. Line() is 33 units, so kShort (40) yields two lines, 66 units. `extra` goes on after
// the loop and is not counted toward the target.
QString TextOfSize(qsizetype units, const QString& extra = QString()) {
    QString text;
    while (text.size() < units) {
        text += Line();
    }
    return text + extra;
}

// These two values are passed through Arg and read back as state.range(0), in UTF-16 units.
constexpr qsizetype kLong = 1000 * 1000;
constexpr qsizetype kShort = 40;

void BM_EncodeFloorIcu(benchmark::State& state) {
    const QString text = TextOfSize(state.range(0));
    // One encoder outlives the loop, and resetState clears any state carried over from the
    // previous pass before each encode.
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    for (auto _ : state) {
        encoder.resetState();
        const QByteArray bytes = encoder.encode(text);
        benchmark::DoNotOptimize(bytes.size());
    }
    // Items are UTF-16 units, so the encode benchmarks can be compared per unit whatever the text
    // size.
    state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_EncodeFloorIcu)->Arg(kShort)->Arg(kLong);

void BM_EncodeFreshIcuPerText(benchmark::State& state) {
    const QString text = TextOfSize(state.range(0));
    for (auto _ : state) {
        // A converter is created on every pass, so its set-up cost is measured together with the
        // encode.
        QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
        const QByteArray bytes = encoder.encode(text);
        benchmark::DoNotOptimize(bytes.size());
    }
    state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_EncodeFreshIcuPerText)->Arg(kShort)->Arg(kLong);

void BM_Encode(benchmark::State& state) {
    const QString text = TextOfSize(state.range(0));
    for (auto _ : state) {
        // The project's own converter is called with no converter object and no state to reset.
        benchmark::DoNotOptimize(gbk::fromUnicode(text).size());
    }
    state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_Encode)->Arg(kShort)->Arg(kLong);

void BM_EncodeWithAnEmoji(benchmark::State& state) {
    // The added text is appended after the size loop, so it always ends the text, after the padded
    // lines.
    const QString text = TextOfSize(state.range(0), QString::fromUtf8("\xF0\x9F\x98\x80"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(gbk::fromUnicode(text).size());
    }
    state.SetItemsProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_EncodeWithAnEmoji)->Arg(kShort)->Arg(kLong);

void BM_DecodeFloorIcu(benchmark::State& state) {
    // Both decode benchmarks get the same bytes, produced once by the project's encoder outside
    // the timed loop.
    const Text bytes = gbk::fromUnicode(TextOfSize(state.range(0)));
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    for (auto _ : state) {
        decoder.resetState();
        const QString text =
            decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        benchmark::DoNotOptimize(text.size());
    }
    // Decoding is counted in input bytes rather than UTF-16 units.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeFloorIcu)->Arg(kShort)->Arg(kLong);

void BM_Decode(benchmark::State& state) {
    const Text bytes = gbk::fromUnicode(TextOfSize(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(gbk::toUnicode(bytes).size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Decode)->Arg(kShort)->Arg(kLong);

}  // namespace
}  // namespace kavrun::bench

BENCHMARK_MAIN();
