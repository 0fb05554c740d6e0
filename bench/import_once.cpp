// One import in a process of its own, so that its peak memory is its own:
//
//   kavrun_bench_import_once prepare FOLDER N   database of N records and import text
//   kavrun_bench_import_once kavrun FOLDER      the program's import (Auto)
//   kavrun_bench_import_once floor FOLDER       the lower bound: parse, then insert
//                                               the appended rows in one transaction
//   kavrun_bench_import_once fair FOLDER        the fair floor: parse, remove the
//                                               replaced rows and their keys, insert
//                                               the new rows and their keys, in one
//                                               transaction with the program's settings
//
// The two runs print "seconds peak_megabytes" for the work after the text is
// in memory; bench/run.sh runs them side by side and prints the ratios.
//
// The text: N entries, half of them upper-cased duplicates of stored records;
// of those, half carry a longer annotation (300 bytes against 200) and replace
// the stored record, the others a shorter one (100 bytes) and are dropped.

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "exchange/exchange_text.h"
#include "exchange/import_records.h"

namespace kavrun::bench {
namespace {

Text ImportText(long long count) {
    Text text;
    text.reserve(static_cast<std::size_t>(count) * 220);
    for (long long j = 1; j <= count; ++j) {
        if (j > 1) {
            text.append(";;;");
        }
        const bool duplicate = j % 2 == 0;
        text.append(duplicate ? Numbered("E", j) : Numbered("new", j));
        text.append(",,,");
        text.append(duplicate && j % 4 == 0 ? 300 : duplicate ? 100 : 200, 'i');
    }
    return text;
}

Text ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Text(std::istreambuf_iterator<char>(in), {});
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The floor: the same parse, then the rows the import appends inserted into
// an equal table in one transaction with one prepared statement.
void FloorImport(const std::filesystem::path& database, Text text) {
    const std::vector<ImportEntryView> entries = ParseExchangeViews(text);
    sqlite3* db = nullptr;
    sqlite3_open(database.c_str(), &db);
    sqlite3_exec(db, "PRAGMA synchronous=FULL; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO records(extension, annotation, marked) VALUES(?1, ?2, 0)",
                       -1, &insert, nullptr);
    for (std::size_t j = 0; j < entries.size(); ++j) {
        const bool dropped = (j + 1) % 2 == 0 && (j + 1) % 4 != 0;
        if (dropped) {
            continue;
        }
        sqlite3_bind_blob(insert, 1, entries[j].extension.data(),
                          static_cast<int>(entries[j].extension.size()), SQLITE_STATIC);
        sqlite3_bind_blob(insert, 2, entries[j].annotation.data(),
                          static_cast<int>(entries[j].annotation.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The same physical change as the import, without its decisions: the stored
// records that the longer duplicates replace go with their keys, the rows the
// import appends come with theirs (inserted in key order, as a sorted pass
// would), all in one transaction, with the store's settings on both files.
void FairFloorImport(const std::filesystem::path& database, Text text) {
    const std::vector<ImportEntryView> entries = ParseExchangeViews(text);
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::string index = (database.parent_path() / "\xE6\xBE\x88\xE5\xB2\x9A.ENX").string();
    sqlite3_stmt* attach = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS enx", -1, &attach, nullptr);
    sqlite3_bind_text(attach, 1, index.c_str(), -1, SQLITE_STATIC);
    sqlite3_step(attach);
    sqlite3_finalize(attach);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA temp_store=MEMORY; "
                 "PRAGMA enx.journal_mode=WAL; PRAGMA enx.synchronous=NORMAL; BEGIN IMMEDIATE",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* removeRow = nullptr;
    sqlite3_stmt* removeKey = nullptr;
    sqlite3_stmt* insertRow = nullptr;
    sqlite3_stmt* insertKey = nullptr;
    sqlite3_prepare_v2(db, "DELETE FROM records WHERE id = ?1", -1, &removeRow, nullptr);
    sqlite3_prepare_v2(db, "DELETE FROM enx.keys WHERE key = ?1 AND id = ?2", -1, &removeKey,
                       nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO records(extension, annotation, marked) VALUES(?1, ?2, 0)",
                       -1, &insertRow, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO enx.keys(key, id) VALUES(?1, ?2)", -1, &insertKey, nullptr);
    std::vector<std::pair<Text, long long>> newKeys;
    // Entry j (from 1) duplicates stored record j, whose id is j.
    for (std::size_t j = 1; j <= entries.size(); ++j) {
        if (j % 4 != 0) {
            continue;
        }
        const Text key = NormaliseKey(entries[j - 1].extension);
        sqlite3_bind_blob(removeKey, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int64(removeKey, 2, static_cast<long long>(j));
        sqlite3_step(removeKey);
        sqlite3_reset(removeKey);
        sqlite3_bind_int64(removeRow, 1, static_cast<long long>(j));
        sqlite3_step(removeRow);
        sqlite3_reset(removeRow);
    }
    for (std::size_t j = 1; j <= entries.size(); ++j) {
        if (j % 2 == 0 && j % 4 != 0) {
            continue;  // a shorter duplicate: dropped
        }
        const ImportEntryView& entry = entries[j - 1];
        sqlite3_bind_blob(insertRow, 1, entry.extension.data(),
                          static_cast<int>(entry.extension.size()), SQLITE_STATIC);
        sqlite3_bind_blob(insertRow, 2, entry.annotation.data(),
                          static_cast<int>(entry.annotation.size()), SQLITE_STATIC);
        sqlite3_step(insertRow);
        sqlite3_reset(insertRow);
        newKeys.emplace_back(NormaliseKey(entry.extension), sqlite3_last_insert_rowid(db));
    }
    std::sort(newKeys.begin(), newKeys.end());
    for (const auto& [key, id] : newKeys) {
        sqlite3_bind_blob(insertKey, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insertKey, 2, id);
        sqlite3_step(insertKey);
        sqlite3_reset(insertKey);
    }
    for (sqlite3_stmt* statement : {removeRow, removeKey, insertRow, insertKey}) {
        sqlite3_finalize(statement);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void KavrunImport(const std::filesystem::path& database, Text text) {
    ExtensionDatabase db;
    OpenIndexed(db, database);
    NoReviewer reviewer;
    RunImport(db, std::move(text), DuplicatePolicy::Auto, reviewer);
}

}  // namespace
}  // namespace kavrun::bench

int main(int argc, char** argv) {
    using namespace kavrun::bench;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s prepare|kavrun|floor FOLDER [N]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const std::filesystem::path folder = argv[2];
    const std::filesystem::path text = folder / "import.txt";
    if (mode == "prepare") {
        const long long count = argc > 3 ? std::atoll(argv[3]) : 100000;
        std::filesystem::create_directories(folder);
        MakeDatabase(folder, count);
        std::ofstream(text, std::ios::binary) << ImportText(count);
        return 0;
    }
    kavrun::Text loaded = ReadText(text);
    const auto started = std::chrono::steady_clock::now();
    if (mode == "kavrun") {
        KavrunImport(folder / "bench.edb", std::move(loaded));
    } else if (mode == "floor") {
        FloorImport(folder / "bench.edb", std::move(loaded));
    } else if (mode == "fair") {
        FairFloorImport(folder / "bench.edb", std::move(loaded));
    } else {
        return 2;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::printf("%.3f %.1f\n", took.count(), PeakMegabytes());
    return 0;
}
