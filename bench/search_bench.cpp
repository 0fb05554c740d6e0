// One keystroke of the record search (the needle run over every record, then
// the rows a list shows read from the store) at 100 000 and 1 000 000
// records, for a needle with many hits, a rare one and a Chinese one. Beside
// each, in the same run, its floor: one plain memmem pass over the same
// bytes, counting every hit. Also for comparison: one SQL scan of the table
// (what reading the records for every keystroke would cost before any
// matching), and a reload of the held records after a change.
//
// A table of the ratios (medians of three repetitions) is printed after the
// runs.

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "bench_support.h"
#include "platform/literal.h"
#include "search/record_search.h"

namespace kavrun::bench {
namespace {

constexpr std::size_t kShownRows = 20;

// Annotations of about 200 bytes in four kinds, ASCII and Chinese mixed; the
// record's number makes each one its own.
Text AnnotationOf(long long i) {
    static const Text kinds[] = {
        Gbk("Plain text file. 纯文本文件，任何编辑器都能打开；保存时请注意编码。"
            "Opened by Notepad, gedit or any other text editor. 行尾可能是 CRLF。"),
        Gbk("Image file (raster). 图像文件，可用看图软件或浏览器打开，"
            "也可用图像编辑软件修改。Common on cameras and the web. 注意色彩空间。"),
        Gbk("Document file of an office suite. 文档文件，常见于办公软件，"
            "可用文字处理程序打开并编辑。May hold macros: 小心来历不明的文件。"),
        Gbk("Compressed archive. 压缩包，解压后才能使用其中的文件；"
            "可能分卷。Opened by an archive manager. 校验和可防止传输错误。"),
    };
    return kinds[i % 4] + " #" + std::to_string(i);
}

struct SearchDatabase {
    explicit SearchDatabase(long long count) : dir(MakeTempDir()) {
        const std::filesystem::path path = dir / "search.edb";
        {
            ExtensionDatabase writer;
            writer.Create(path, {{kExtensionFieldName, kFixedTextType, kExtensionWidth},
                                 {kAnnotationFieldName, kFixedTextType, kAnnotationWidth}});
            writer.Open(path);
            writer.BeginBatch();
            for (long long i = 1; i <= count; ++i) {
                writer.AppendRecord(ExtensionOf(i), AnnotationOf(i));
            }
            writer.EndBatch(true);
        }
        OpenIndexed(db, path);
        db.PrepareRecordNumbers();
    }
    ~SearchDatabase() {
        db.Close();
        std::filesystem::remove_all(dir);
    }
    SearchDatabase(const SearchDatabase&) = delete;
    SearchDatabase& operator=(const SearchDatabase&) = delete;

    std::filesystem::path dir;
    ExtensionDatabase db;
};

// One database per size, made once for the whole run.
SearchDatabase& DatabaseOf(long long count) {
    static std::map<long long, std::unique_ptr<SearchDatabase>> made;
    std::unique_ptr<SearchDatabase>& database = made[count];
    if (!database) {
        database = std::make_unique<SearchDatabase>(count);
    }
    return *database;
}

struct Needle {
    const char* name;
    Text bytes;
};

const Needle& NeedleOf(int which) {
    static const Needle needles[] = {
        {"common", "file"},        // in every record, in either case
        {"rare", "e77777"},        // one extension at 100k, 11 at 1M
        {"chinese", Gbk("图像")},  // a quarter of the records
    };
    return needles[which];
}

void Keystroke(benchmark::State& state, long long count, int which) {
    SearchDatabase& database = DatabaseOf(count);
    RecordSearch search(database.db);
    search.Start();
    const Text& needle = NeedleOf(which).bytes;
    std::size_t found = 0;
    for (auto _ : state) {
        // Another needle first, as the keystroke before would have left.
        state.PauseTiming();
        search.SetNeedle("\x01");
        state.ResumeTiming();
        search.SetNeedle(needle);
        for (std::size_t row = 0; row < kShownRows && row < search.Results().size(); ++row) {
            benchmark::DoNotOptimize(search.Row(row));
        }
        found = search.Results().size();
    }
    state.counters["found"] = static_cast<double>(found);
}

// The floor: the same bytes as the search holds, one memmem pass, every hit
// counted.
void MemmemFloor(benchmark::State& state, long long count, int which) {
    SearchDatabase& database = DatabaseOf(count);
    RecordSnapshot snapshot;
    snapshot.Load(database.db);
    const std::vector<std::string_view> blocks = snapshot.Blocks();
    const Text needle = text::upper(NeedleOf(which).bytes);
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const std::string_view bytes : blocks) {
            const char* from = bytes.data();
            const char* const end = bytes.data() + bytes.size();
            while (const void* hit = memmem(from, static_cast<std::size_t>(end - from),
                                            needle.data(), needle.size())) {
                ++hits;
                from = static_cast<const char*>(hit) + 1;
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["held_MB"] = static_cast<double>(snapshot.ByteSize()) / (1 << 20);
}

// One SQL scan of the table, every record read and nothing matched.
void SqlScan(benchmark::State& state, long long count) {
    SearchDatabase& database = DatabaseOf(count);
    for (auto _ : state) {
        std::size_t bytes = 0;
        database.db.ReadRecords(1, count,
                                [&bytes](long long, const Text& extension, const Text& annotation) {
                                    bytes += extension.size() + annotation.size();
                                });
        benchmark::DoNotOptimize(bytes);
    }
}

// What a change costs while the search window is open: the records read
// again and the needle run again.
void Reload(benchmark::State& state, long long count) {
    SearchDatabase& database = DatabaseOf(count);
    RecordSearch search(database.db);
    search.SetNeedle(NeedleOf(2).bytes);
    search.Start();
    for (auto _ : state) {
        search.RecordsChanged();
    }
}

// Keeps the real time of every run by name, for the table of ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> milliseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
                continue;
            }
            milliseconds[run.run_name.function_name] =
                run.GetAdjustedRealTime() *
                benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
};

const long long kSizes[] = {100000, 1000000};

std::string SizeName(long long count) {
    return count >= 1000000 ? std::to_string(count / 1000000) + "M"
                            : std::to_string(count / 1000) + "k";
}

void Register() {
    for (long long count : kSizes) {
        const std::string size = SizeName(count);
        for (int which = 0; which < 3; ++which) {
            const std::string needle = NeedleOf(which).name;
            benchmark::RegisterBenchmark(("search/" + size + "/" + needle).c_str(), Keystroke,
                                         count, which)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
            benchmark::RegisterBenchmark(("floor/" + size + "/" + needle).c_str(), MemmemFloor,
                                         count, which)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
        }
        benchmark::RegisterBenchmark(("sql_scan/" + size).c_str(), SqlScan, count)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("reload/" + size).c_str(), Reload, count)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    }
}

void PrintRatios(const RatioReporter& reporter) {
    const auto time = [&reporter](const std::string& name) {
        const auto found = reporter.milliseconds.find(name);
        return found == reporter.milliseconds.end() ? -1.0 : found->second;
    };
    std::printf("\n%-6s %-8s %10s %10s %8s %12s\n", "size", "needle", "search ms", "floor ms",
                "ratio", "sql scan ms");
    for (long long count : kSizes) {
        const std::string size = SizeName(count);
        for (int which = 0; which < 3; ++which) {
            const std::string needle = NeedleOf(which).name;
            const double search = time("search/" + size + "/" + needle);
            const double floor = time("floor/" + size + "/" + needle);
            if (search < 0 || floor < 0) {
                continue;  // left out by a filter
            }
            std::printf("%-6s %-8s %10.1f %10.1f %8.2f %12.1f\n", size.c_str(), needle.c_str(),
                        search, floor, floor > 0 ? search / floor : 0.0, time("sql_scan/" + size));
        }
        if (time("reload/" + size) >= 0) {
            std::printf("%-6s reload after a change: %.1f ms\n", size.c_str(),
                        time("reload/" + size));
        }
    }
}

}  // namespace
}  // namespace kavrun::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kavrun::bench::Register();
    kavrun::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    kavrun::bench::PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
