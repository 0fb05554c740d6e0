/*
 * Checks how file extensions become descriptions: RegistryDescription over a fake key-value
 * registry, and MimeFileTypeRegistry, whose defaultValue answers a ".ext" key with a MIME type
 * name and a type name with that type's Chinese comment. RegistryDescription chains the two
 * lookups, extension to class, then class to description.
 */
#include <gtest/gtest.h>

#include "lookup/registry_description.h"
#include "platform/literal.h"
#include "platform/mime_registry.h"
#include "support/fakes.h"

namespace kavrun::testing {
namespace {

// A ".ext" key gives a class and the class gives the description; a class without a description
// falls back to the same text as a missing extension (the upper-cased extension and a fixed
// suffix); an empty extension gets its own fixed text.
TEST(RegistryDescription, ReadsClassThenDescriptionWithFallbacks) {
    FakeRegistry registry;
    registry.values = {
        {".doc", "Word.Document"}, {"Word.Document", "Word document"}, {".orphan", "NoSuchClass"}};
    EXPECT_EQ(RegistryDescription(registry, "doc"), "Word document");
    EXPECT_EQ(RegistryDescription(registry, "orphan"), Gbk("ORPHAN 文件"));
    EXPECT_EQ(RegistryDescription(registry, "none"), Gbk("NONE 文件"));
    EXPECT_EQ(RegistryDescription(registry, ""), Gbk("无格式文件"));
}

// Only a key that, with "*" in front, is exactly a glob of the database yields a type, so
// ".tar.gz" and ".gz" find different types, while keys with a slash, a doubled dot, a bare dot or
// a NUL byte yield the empty text.
TEST(MimeFileTypeRegistry, ClassIsTheTypeWithTheLiteralGlob) {
    MimeFileTypeRegistry registry;
    struct Case {
        Text key;
        Text expected;
    };
    const Case cases[] = {
        {".doc", "application/msword"},
        {".DOC", "application/msword"},
        {".tar.gz", "application/x-compressed-tar"},
        {".gz", "application/gzip"},
        {".abc1", ""},
        {".a/b", ""},
        {"..doc", ""},
        {".,v", ""},  // "x.,v" matches the glob "*,v", which is not "*.,v"
        {".", ""},
        {"", ""},
        {std::string(".d\0c", 4), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(registry.defaultValue(c.key), c.expected) << c.key;
    }
}

TEST(MimeFileTypeRegistry, TheLowerCaseFormOfTheExtensionDecides) {
    // The database's case-sensitive globs ("*.c" and "*.C", "*.gs") count
    // only in their lower-case spelling.
    MimeFileTypeRegistry registry;
    const std::pair<Text, Text> cases[] = {
        {".c", "text/x-csrc"},
        {".C", "text/x-csrc"},
        {".gs", "text/x-genie"},
        {".GS", "text/x-genie"},
        {".Gs", "text/x-genie"},
        {".gS", "text/x-genie"},
        {".C++", "text/x-c++src"},
        {".CPP", "text/x-c++src"},
        {".BLEND", "application/x-blender"},
        {".Tar.Gz", "application/x-compressed-tar"},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(registry.defaultValue(key), expected) << key;
    }
    // The upper-case extensions reach the description through their lower-case glob.
    EXPECT_EQ(RegistryDescription(registry, "C"), Gbk("C 源代码"));
    EXPECT_EQ(RegistryDescription(registry, "GS"), Gbk("Genie 源代码"));
}

// A type with no description to give, unknown or known, yields the empty text.
TEST(MimeFileTypeRegistry, DescriptionIsTheChineseComment) {
    MimeFileTypeRegistry registry;
    EXPECT_EQ(registry.defaultValue("application/msword"), Gbk("Word 文档"));
    EXPECT_EQ(registry.defaultValue("no/such-type"), "");
    EXPECT_EQ(registry.defaultValue("application/octet-stream"), "");
    EXPECT_EQ(RegistryDescription(registry, "doc"), Gbk("Word 文档"));
}

}  // namespace
}  // namespace kavrun::testing
