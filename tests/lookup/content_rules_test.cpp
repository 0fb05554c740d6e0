// The content rules as the judgement reads them: the database's magic files
// with their priorities, text told from binary data, and the parts of a zip.

#include <gtest/gtest.h>

#include <fstream>

#include "lookup/zip_parts.h"
#include "platform/content_types.h"
#include "platform/mime_magic.h"
#include "support/temp_dir.h"

namespace kavrun::testing {
namespace {

std::string Value(std::string_view bytes) {
    return std::string{static_cast<char>(bytes.size() >> 8),
                       static_cast<char>(bytes.size() & 0xFF)} +
           std::string(bytes);
}

// A magic file in the format the database's tools write.
class MimeMagicTest : public ::testing::Test {
  protected:
    void Write(const std::filesystem::path& folder, const std::string& sections) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "magic", std::ios::binary)
            << std::string("MIME-Magic\0\n", 12) << sections;
    }
    QStringList Folders(std::initializer_list<const char*> names) {
        QStringList folders;
        for (const char* name : names) {
            folders.append(QString::fromStdString((dir_ / name).string()));
        }
        return folders;
    }
    TempDir dir_;
};

TEST_F(MimeMagicTest, RulesMatchWithTheirPrioritiesNestingMasksAndRanges) {
    Write(dir_ / "system",
          // A signature at offset 0.
          "[80:image/x-sig]\n>0=" + Value("SIG!") + "\n" +
              // Needs both levels: "AB" at 0 and then "CD" at 4 or "EF" at 6.
              "[50:application/x-nested]\n>0=" + Value("AB") + "\n1>4=" + Value("CD") +
              "\n1>6=" + Value("EF") + "\n" +
              // A mask: only the high nibble of the first byte counts.
              "[50:application/x-masked]\n>0=" + Value("\x50") + "&" + std::string("\xF0", 1) +
              "\n" +
              // Anywhere in the first 16 bytes.
              "[30:text/x-ranged]\n>0=" + Value("needle") + "+16\n" +
              // A host-order 16-bit value, stored big-endian.
              "[20:application/x-host]\n>0=" + Value(std::string("\x12\x34", 2)) + "~2\n" +
              // A line with a mark this reader does not know is left out.
              "[10:application/x-future]\n>0=" + Value("~~") + "!extension\n");
    const MimeMagic magic(Folders({"system"}));
    struct Case {
        std::string head;
        std::string type;
        int priority;
    };
    const Case cases[] = {
        {"SIG!rest", "image/x-sig", 80},
        {"AB..CD", "application/x-nested", 50},
        {"AB....EF", "application/x-nested", 50},
        {"AB..XX..", "", 0},
        {"\x5F..", "application/x-masked", 50},
        {"\x4F..", "", 0},
        {"0123456789needle", "text/x-ranged", 30},
        {"0123456789abcdefneedle", "", 0},
        {std::string("\x34\x12", 2), "application/x-host", 20},
        {"~~", "", 0},
    };
    for (const Case& c : cases) {
        const MagicMatch match = magic.bestMatch(c.head);
        EXPECT_EQ(match.type, c.type) << c.head;
        EXPECT_EQ(match.priority, c.priority) << c.head;
    }
}

TEST_F(MimeMagicTest, TheHighestPriorityWinsAndEveryMatchIsListed) {
    Write(dir_ / "system",
          "[60:text/x-strong]\n>0=" + Value("#!") + "\n[10:text/x-weak]\n>0=" + Value("#") + "\n");
    const MimeMagic magic(Folders({"system"}));
    EXPECT_EQ(magic.bestMatch("# a comment").type, "text/x-weak");
    EXPECT_EQ(magic.bestMatch("#!/bin/sh").type, "text/x-strong");
    const std::vector<MagicMatch> all = magic.allMatches("#!/bin/sh");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].type, "text/x-strong");
    EXPECT_EQ(all[1].type, "text/x-weak");
    EXPECT_EQ(all[1].priority, 10);
}

TEST_F(MimeMagicTest, TheUsersFolderComesFirstAndMayDiscardTheSystemsRules) {
    Write(dir_ / "system",
          "[50:text/x-old]\n>0=" + Value("OLD") + "\n[50:text/x-kept]\n>0=" + Value("KEPT") + "\n");
    Write(dir_ / "user", "[50:text/x-old]\n>0=__NOMAGIC__\n>0=" + Value("NEW") + "\n");
    const MimeMagic magic(Folders({"user", "system"}));
    EXPECT_EQ(magic.bestMatch("OLD").type, "");
    EXPECT_EQ(magic.bestMatch("NEW").type, "text/x-old");
    EXPECT_EQ(magic.bestMatch("KEPT").type, "text/x-kept");
}

TEST_F(MimeMagicTest, ADamagedFileEndsTheRulesWithoutHarm) {
    // A value that claims more bytes than the file holds.
    Write(dir_ / "system",
          "[50:text/x-good]\n>0=" + Value("GOOD") + "\n[50:text/x-cut]\n>0=" + "\x40\x00" + "ab");
    const MimeMagic magic(Folders({"system"}));
    EXPECT_EQ(magic.bestMatch("GOOD").type, "text/x-good");
    EXPECT_EQ(magic.bestMatch("ab").type, "");
    const MimeMagic none(Folders({"missing"}));
    EXPECT_EQ(none.bestMatch("GOOD").type, "");
}

TEST(LooksLikeText, TellsTextFromBinaryData) {
    const std::pair<std::string, bool> cases[] = {
        {"plain words\n\ttabbed\r\n", true},
        {"\xC4\xE3\xBA\xC3", true},                  // GBK
        {"\xE4\xBD\xA0\xE5\xA5\xBD", true},          // UTF-8
        {std::string("\xFF\xFEh\0i\0", 6), true},    // UTF-16LE with its mark
        {std::string("\xFE\xFF\0h\0i", 6), true},    // UTF-16BE with its mark
        {std::string("h\0e\0l\0l\0o\0", 10), true},  // UTF-16LE without
        {std::string("\0h\0e\0l\0l\0o", 10), true},  // UTF-16BE without
        {std::string("\x7F"
                     "ELF\x02\x01\x01\0",
                     8),
         false},  // a program
        {std::string("ab\0\0cd", 6), false},
        {"text then \x01 a control byte", false},
        {std::string(200, 'a') + '\x01', true},  // past the bytes looked at
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(LooksLikeText(bytes), text) << bytes;
    }
}

// A zip's entry: its local header (sizes stored, no compression) and data.
std::string LocalEntry(std::string_view name, std::string_view data) {
    std::string entry("PK\x03\x04", 4);
    entry += std::string(14, '\0');
    const auto little32 = [](std::size_t n) {
        return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF), '\0',
                           '\0'};
    };
    entry += little32(data.size()) + little32(data.size());
    entry += std::string{static_cast<char>(name.size()), '\0', '\0', '\0'};
    return entry + std::string(name) + std::string(data);
}

TEST(FindZipPart, LooksAtTheNamesOfTheZipsEntries) {
    const std::string document = LocalEntry("[Content_Types].xml", "<Types/>") +
                                 LocalEntry("_rels/.rels", "<R/>") +
                                 LocalEntry("word/document.xml", "<w:document/>");
    EXPECT_EQ(FindZipPart(document, true, "word/"), PartSearch::Found);
    EXPECT_EQ(FindZipPart(document, true, "xl/"), PartSearch::Absent);
    // Only the first bytes of a larger package: the part may come later.
    const std::string packageStart = LocalEntry("[Content_Types].xml", std::string(300, 'x'));
    EXPECT_EQ(FindZipPart(packageStart, false, "word/"), PartSearch::Unknown);
    // A zip whose first entry is no package part holds no document.
    const std::string plain = LocalEntry("hello.txt", std::string(300, 'x'));
    EXPECT_EQ(FindZipPart(plain, false, "word/"), PartSearch::Absent);
    EXPECT_EQ(FindZipPart(plain, true, "word/"), PartSearch::Absent);
    // A header cut off by the end of the bytes read names nothing.
    EXPECT_EQ(FindZipPart(document.substr(0, document.size() - 20), false, "word/"),
              PartSearch::Unknown);
}

}  // namespace
}  // namespace kavrun::testing
