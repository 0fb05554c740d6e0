// The registry over a desktop that added types of its own to the MIME
// database (tests/lookup/mime_fixture), some of them without a usable comment.

#include <gtest/gtest.h>

#include "lookup/registry_description.h"
#include "platform/literal.h"
#include "platform/mime_registry.h"

namespace kavrun::testing {
namespace {

class RegistryFixtureTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The user's data folder holds the added types; the system's database
        // stays in view as on a real desktop.
        qputenv("XDG_DATA_HOME", KAVRUN_MIME_FIXTURE);
    }

    MimeFileTypeRegistry registry_;
};

TEST_F(RegistryFixtureTest, ATypeWithoutAUsableCommentIsNoDescription) {
    struct Case {
        Text extension;
        Text fileClass;
        Text description;
    };
    const Case cases[] = {
        {"kvnc", "application/x-kavrun-uncommented", Gbk("KVNC 文件")},
        // A sub-class does not borrow its parent's comment.
        {"kvsub", "text/x-kavrun-uncommented-plain", Gbk("KVSUB 文件")},
        // Traditional Chinese and German are not languages the registry asks for.
        {"kvtw", "application/x-kavrun-traditional", Gbk("KVTW 文件")},
        {"kvdf", "application/x-kavrun-default", "Kavrun fixture document"},
        {"KvCn", "application/x-kavrun-simplified", Gbk("澈岚测试归档")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(registry_.defaultValue("." + c.extension), c.fileClass) << c.extension;
        EXPECT_EQ(RegistryDescription(registry_, c.extension), c.description) << c.extension;
    }
    EXPECT_EQ(registry_.defaultValue("application/x-kavrun-uncommented"), "");
    EXPECT_EQ(registry_.defaultValue("application/x-kavrun-traditional"), "");
    // The system's own types are still there.
    EXPECT_EQ(RegistryDescription(registry_, "doc"), Gbk("Word 文档"));
}

}  // namespace
}  // namespace kavrun::testing
