#pragma once

// The database file as a file: whether it can be used, building a new one,
// and moving one aside with the journal files that belong to it.

#include <filesystem>
#include <vector>

#include "platform/text.h"

namespace kavrun::store {

enum class FileCheck { Usable, Missing, NotWritable };

// A database is used for reading and writing only: the file and its folder
// (where SQLite keeps the journal files) must both be writable.
FileCheck CheckDatabaseFile(const std::filesystem::path& path);

struct FieldRow {
    Text name;
    int type = 0;
    int width = 0;
};

enum class ExistingFile { Replace, Keep };

// Builds an empty database beside `path` and renames it over whatever is
// there, or, with `Keep`, leaves a file that is there (another copy may have
// created it a moment ago) and builds nothing. Journal files of a replaced database that may hold
// committed records are moved aside with it (to "<path>.replaced", numbered when taken), never
// deleted. SQLite's result code.
int CreateDatabaseFile(const std::filesystem::path& path, const std::vector<FieldRow>& fields,
                       ExistingFile existing = ExistingFile::Replace);

// Renames `file` and its journal files to `kept` (same suffixes); the journal
// files go first, so that no journal is ever left beside a file it does not
// belong to. False when something could not be moved; what was moved is put back.
bool MoveDatabaseFile(const std::filesystem::path& file, const std::filesystem::path& kept);

}  // namespace kavrun::store
