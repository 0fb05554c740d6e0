#pragma once

#include <gtest/gtest.h>

#include "store/observed_database.h"
#include "search/record_search.h"
#include "store/store_fixture.h"

namespace kavrun::testing {

// A new database as at start-up, told to a started search whenever its
// records change, as the application does; counts the search's runs.
class SearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::filesystem::path path = dir_ / "extensions.edb";
        ASSERT_TRUE(db_.Create(path, StandardSchema()));
        ASSERT_TRUE(db_.Open(path));
        ASSERT_TRUE(db_.CreateIndex(kIndexName, IgnoreCase | IgnoreSpaces, kExtensionFieldName));
        db_.setChangeHandler([this] { search_.RecordsChanged(); });
        search_.onResultsChanged = [this] { ++runs_; };
    }

    void Append(const Text& extension, const Text& annotation) {
        ASSERT_TRUE(db_.AppendRecord(extension, annotation));
    }

    // The extensions of the results, in their order.
    std::vector<Text> FoundExtensions() {
        std::vector<Text> extensions;
        for (std::size_t i = 0; i < search_.Results().size(); ++i) {
            extensions.push_back(
                search_.Row(i).value_or(FoundRecord{"<unreadable>", ""}).extension);
        }
        return extensions;
    }

    TempDir dir_;
    ObservedDatabase db_;
    RecordSearch search_{db_};
    int runs_ = 0;
};

}  // namespace kavrun::testing
