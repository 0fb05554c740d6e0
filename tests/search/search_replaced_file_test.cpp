// The open search list follows another database file put at the path while
// the window runs, as it follows another copy's changes.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "search/search_fixture.h"

namespace kavrun::testing {
namespace {

using SearchReplacedFileTest = SearchTest;

TEST_F(SearchReplacedFileTest, TheListShowsTheRecordsOfTheFileNowAtThePath) {
    Append("aa", "note one");
    Append("bb", "other");
    search_.SetNeedle("NOTE");
    ASSERT_TRUE(search_.Start());
    ASSERT_EQ(FoundExtensions(), std::vector<Text>{"aa"});

    const std::filesystem::path built = dir_ / "incoming" / "extensions.edb";
    std::filesystem::create_directories(built.parent_path());
    {
        ExtensionDatabase other;
        ASSERT_TRUE(other.Create(built, StandardSchema()));
        ASSERT_TRUE(other.Open(built));
        ASSERT_TRUE(other.AppendRecord("cc", "a note"));
        ASSERT_TRUE(other.AppendRecord("dd", "another note"));
    }
    std::filesystem::rename(built, dir_ / "extensions.edb");

    // The window asks on a timer; the store looks at the path within a
    // bounded time, not at every read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!search_.FollowOtherCopies() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(FoundExtensions(), (std::vector<Text>{"cc", "dd"}));
    // A change made now goes to the new file and reaches the list.
    Append("ee", "note three");
    EXPECT_EQ(FoundExtensions(), (std::vector<Text>{"cc", "dd", "ee"}));
}

}  // namespace
}  // namespace kavrun::testing
