#pragma once

#include <gtest/gtest.h>

#include "store/extension_database.h"
#include "support/temp_dir.h"

namespace kavrun::testing {

// "扩展名" and "注释" in GBK, and the index name "澈岚".
inline const Text kExtensionFieldName = "\xC0\xA9\xD5\xB9\xC3\xFB";
inline const Text kAnnotationFieldName = "\xD7\xA2\xCA\xCD";
inline const Text kIndexName = "\xB3\xBA\xE1\xB0";

using Records = std::vector<std::pair<Text, Text>>;

// Every record's extension and annotation, in the order of the file.
inline Records AllRecords(ExtensionDatabase& db) {
    Records all;
    db.ReadRecords(1, db.RecordCount(),
                   [&all](long long, const Text& e, const Text& a) { all.emplace_back(e, a); });
    return all;
}

inline std::vector<FieldDescriptor> StandardSchema() {
    return {{kExtensionFieldName, kFixedTextType, kExtensionWidth},
            {kAnnotationFieldName, kFixedTextType, kAnnotationWidth}};
}

// A new database in a temporary folder, opened with its index, as at start-up.
class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_ / "extensions.edb";
        ASSERT_TRUE(db_.Create(path_, StandardSchema()));
        ASSERT_TRUE(db_.Open(path_));
        ASSERT_TRUE(db_.CreateIndex(kIndexName, IgnoreCase | IgnoreSpaces, kExtensionFieldName));
    }

    void Append(std::initializer_list<const char*> extensions) {
        for (const char* extension : extensions) {
            ASSERT_TRUE(db_.AppendRecord(extension, Text("note of ") + extension));
        }
    }

    std::vector<Text> Extensions() {
        std::vector<Text> all;
        for (long long i = 1; i <= db_.RecordCount(); ++i) {
            db_.GoTo(i);
            all.push_back(db_.ReadField(kExtensionField));
        }
        return all;
    }

    TempDir dir_;
    std::filesystem::path path_;
    ExtensionDatabase db_;
};

}  // namespace kavrun::testing
