#pragma once

// The program's one persistent store: a table of extension records with a
// cursor, a delete mark and one index on the extension, kept in an SQLite
// file. The index lives in its own file beside the database, rebuilt at every
// start. Operations report success as flags; nothing is thrown.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/text.h"

namespace kavrun {

struct FieldDescriptor {
    Text name;
    int typeCode = 0;
    int width = 0;
};

constexpr int kFixedTextType = 10;
constexpr int kExtensionField = 1;
constexpr int kAnnotationField = 2;
constexpr int kExtensionWidth = 50;
constexpr int kAnnotationWidth = 512;

enum IndexFlag : int { IgnoreCase = 1, IgnoreSpaces = 2 };

// The index key of a text: cut to `width` bytes, read up to the first zero
// byte, half- and full-width blanks dropped, ASCII letters upper-cased, the
// two bytes of a double-byte character kept unchanged.
Text NormaliseKey(std::string_view text, int flags = IgnoreCase | IgnoreSpaces,
                  int width = kExtensionWidth);

// What is stored of a value for a field of `width` bytes: its first `width`
// bytes, read up to the first zero byte.
Text StoredValue(std::string_view value, int width);

class ExtensionDatabase {
  public:
    ExtensionDatabase();
    // Virtual so that tests can make a single operation fail.
    virtual ~ExtensionDatabase();
    ExtensionDatabase(const ExtensionDatabase&) = delete;
    ExtensionDatabase& operator=(const ExtensionDatabase&) = delete;

    virtual bool Open(const std::filesystem::path& path);
    virtual bool Create(const std::filesystem::path& path,
                        const std::vector<FieldDescriptor>& fields);
    virtual bool CreateIndex(const Text& indexName, int flags, const Text& fieldName);
    virtual void Close();
    virtual bool PurgeDeleted();
    virtual long long RecordCount();
    virtual long long RecordNumber();
    virtual bool GoTo(long long number);
    virtual bool IsBeforeFirst();
    virtual bool IsAfterLast();
    virtual bool FindByIndex(const Text& text);
    virtual Text ReadField(int field);
    virtual bool WriteField(int field, const Text& value);
    virtual bool AppendRecord(const Text& extension, const Text& annotation);
    virtual bool MarkDeleted();
    virtual bool RemoveAll();
    virtual bool RebuildIndex();

    // Reads records `first` to `last` in number order in one pass, without
    // moving the cursor; for walks over the whole table.
    using RecordVisitor =
        std::function<void(long long number, const Text& extension, const Text& annotation)>;
    virtual bool ReadRecords(long long first, long long last, const RecordVisitor& visit);

    // Both fields of the current record in one transaction: both or neither.
    virtual bool WriteBothFields(const Text& extension, const Text& annotation);

    // Groups the following changes into one transaction, so a batch of many
    // appends costs one commit. EndBatch commits (true) or rolls back (false).
    virtual bool BeginBatch();
    virtual bool EndBatch(bool commit);

    bool IsOpen() const;
    // The index file that CreateIndex names from an index name.
    std::filesystem::path IndexPath(const Text& indexName) const;

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kavrun
