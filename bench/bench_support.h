#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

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

// A database file of `count` records "e1" ... with 200-byte annotations,
// with its index file current beside it.
inline std::filesystem::path MakeDatabase(const std::filesystem::path& dir, long long count) {
    const std::filesystem::path path = dir / "bench.edb";
    ExtensionDatabase db;
    db.Create(path, {{kExtensionFieldName, kFixedTextType, kExtensionWidth},
                     {kAnnotationFieldName, kFixedTextType, kAnnotationWidth}});
    db.Open(path);
    db.CreateIndex(kIndexName, IgnoreCase | IgnoreSpaces, kExtensionFieldName);
    std::vector<Text> extensions;
    extensions.reserve(static_cast<std::size_t>(count));
    for (long long i = 1; i <= count; ++i) {
        extensions.push_back(ExtensionOf(i));
    }
    const Text annotation(200, 'a');
    std::vector<NewRecord> records;
    records.reserve(extensions.size());
    for (const Text& extension : extensions) {
        records.push_back({extension, annotation});
    }
    db.ApplyMerge({}, records);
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
