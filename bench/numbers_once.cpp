// What a user waits for that must not grow with the records, at one size:
//
//   kavrun_bench_numbers FOLDER N      (FOLDER/bench.edb is made when missing;
//                                        the folder is removed afterwards)
//
// prints, in milliseconds (the median of several runs):
//   first-lookup   the first GoTo(1) + FindByIndex + ReadField + RecordNumber
//                  after the store opens with a current index
//   search-update  the open search brought up to date after one add, one
//                  modify and one delete (the slowest of the three)
//   delete         MarkDeleted + PurgeDeleted of one record in the middle, in
//                  processor time (the commit's wait for the disk is left out:
//                  it is the same at any size)

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"
#include "store/observed_database.h"
#include "search/record_search.h"

namespace kavrun::bench {
namespace {

using Clock = std::chrono::steady_clock;

double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double FirstLookup(const std::filesystem::path& path, long long count, int run) {
    ExtensionDatabase db;
    OpenIndexed(db, path);
    const Text wanted = ExtensionOf(1 + (run * 7919LL) % count);
    const auto started = Clock::now();
    db.GoTo(1);
    const bool found = db.FindByIndex(wanted);
    const Text annotation = db.ReadField(kAnnotationField);
    const long long number = db.RecordNumber();
    const double took = Ms(Clock::now() - started);
    if (!found || annotation.empty() || number < 1) {
        std::fprintf(stderr, "lookup failed\n");
    }
    return took;
}

}  // namespace
}  // namespace kavrun::bench

int main(int argc, char** argv) {
    using namespace kavrun;
    using namespace kavrun::bench;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER N\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const long long count = std::atoll(argv[2]);
    std::filesystem::create_directories(folder);
    // A database the run prepared already (its index current beside it) is
    // used as it is.
    const std::filesystem::path path = std::filesystem::exists(folder / "bench.edb")
                                           ? folder / "bench.edb"
                                           : MakeDatabase(folder, count);
    constexpr int kRuns = 9;

    std::vector<double> lookups;
    for (int run = 0; run < kRuns; ++run) {
        lookups.push_back(FirstLookup(path, count, run));
    }

    ObservedDatabase db;
    OpenIndexed(db, path);
    RecordSearch search(db);
    double updateTook = 0;
    db.setChangeHandler([&] {
        const auto started = Clock::now();
        search.RecordsChanged();
        updateTook = Ms(Clock::now() - started);
    });
    search.SetNeedle("e1");
    search.Start();
    std::vector<double> updates;
    std::vector<double> deletes;
    for (int run = 0; run < kRuns; ++run) {
        double slowest = 0;
        db.AppendRecord(Numbered("e1added", run), "added");
        slowest = std::max(slowest, updateTook);
        db.GoTo(1);
        db.FindByIndex(ExtensionOf(1 + (run * 104729LL) % count));
        db.WriteBothFields(Numbered("e1changed", run), "changed");
        slowest = std::max(slowest, updateTook);
        db.GoTo(1);
        db.FindByIndex(ExtensionOf(count / 2 + run));
        const double cpuBefore = CpuMs();
        db.MarkDeleted();
        db.PurgeDeleted();
        deletes.push_back(CpuMs() - cpuBefore - updateTook);
        slowest = std::max(slowest, updateTook);
        updates.push_back(slowest);
    }
    std::printf("first-lookup %lld %.3f\n", count, Median(lookups));
    std::printf("search-update %lld %.3f\n", count, Median(updates));
    std::printf("delete %lld %.3f\n", count, Median(deletes));
    db.Close();
    std::filesystem::remove_all(folder);
    return 0;
}
