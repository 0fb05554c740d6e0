#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "store/extension_database.h"

namespace kavrun::bench {

inline const Text kExtensionFieldName = "\xC0\xA9\xD5\xB9\xC3\xFB";
inline const Text kAnnotationFieldName = "\xD7\xA2\xCA\xCD";
inline const Text kIndexName = "\xB3\xBA\xE1\xB0";

inline std::filesystem::path MakeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kavrun-bench-XXXXXX").string();
    return mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern)
                                              : std::filesystem::path();
}

// The prefix followed by the number, appended: GCC 12 at -O3 reports a false
// -Wrestrict for a literal plus a temporary string.
inline Text Numbered(const char* prefix, long long n) {
    Text text = prefix;
    text += std::to_string(n);
    return text;
}

inline Text ExtensionOf(long long i) {
    return Numbered("e", i);
}

// A database file of `count` records "e1" ... with 200-byte annotations.
inline std::filesystem::path MakeDatabase(const std::filesystem::path& dir, long long count) {
    const std::filesystem::path path = dir / "bench.edb";
    ExtensionDatabase db;
    db.Create(path, {{kExtensionFieldName, kFixedTextType, kExtensionWidth},
                     {kAnnotationFieldName, kFixedTextType, kAnnotationWidth}});
    db.Open(path);
    db.BeginBatch();
    const Text annotation(200, 'a');
    for (long long i = 1; i <= count; ++i) {
        db.AppendRecord(ExtensionOf(i), annotation);
    }
    db.EndBatch(true);
    db.Close();
    return path;
}

// Opens the database with its index, as at start-up.
inline void OpenIndexed(ExtensionDatabase& db, const std::filesystem::path& path) {
    db.Open(path);
    db.CreateIndex(kIndexName, IgnoreCase | IgnoreSpaces, kExtensionFieldName);
}

// A database of `count` records in a temporary folder, opened with its
// index; closed and removed with the folder.
struct IndexedDatabase {
    explicit IndexedDatabase(long long count) : dir(MakeTempDir()), path(MakeDatabase(dir, count)) {
        OpenIndexed(db, path);
    }
    ~IndexedDatabase() {
        db.Close();
        std::filesystem::remove_all(dir);
    }
    IndexedDatabase(const IndexedDatabase&) = delete;
    IndexedDatabase& operator=(const IndexedDatabase&) = delete;

    std::filesystem::path dir;
    std::filesystem::path path;
    ExtensionDatabase db;
};

}  // namespace kavrun::bench
