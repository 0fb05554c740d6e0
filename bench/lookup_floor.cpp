// The floor of `kavrun --lookup` as a process: a minimal Qt Core program
// that opens the same database file, attaches its index file and runs one
// point query for the key, printing the annotation.
//
// Usage: kavrun_bench_lookup_floor DATABASE INDEX_FILE KEY

#include <sqlite3.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 4) {
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        return 1;
    }
    sqlite3_stmt* attach = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS enx", -1, &attach, nullptr);
    sqlite3_bind_text(attach, 1, argv[2], -1, SQLITE_STATIC);
    sqlite3_step(attach);
    sqlite3_finalize(attach);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT r.annotation FROM enx.keys AS k JOIN main.records AS r "
                       "ON r.id = k.id WHERE k.key = ?1 ORDER BY k.id LIMIT 1",
                       -1, &query, nullptr);
    sqlite3_bind_blob(query, 1, argv[3], static_cast<int>(std::strlen(argv[3])), SQLITE_STATIC);
    if (sqlite3_step(query) == SQLITE_ROW) {
        std::fwrite(sqlite3_column_blob(query, 0), 1,
                    static_cast<std::size_t>(sqlite3_column_bytes(query, 0)), stdout);
        std::fputc('\n', stdout);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return 0;
}
