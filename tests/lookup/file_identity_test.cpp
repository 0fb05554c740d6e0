// What is this file? Content identification over the committed fixtures,
// the rule that tells a contradicting content, and what the window is told.

#include "lookup/file_identity.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>

#include "editing/title_status.h"
#include "platform/file_head.h"
#include "platform/literal.h"
#include "platform/mime_content_types.h"
#include "product/product_texts.h"
#include "support/child_process.h"
#include "support/fake_content_types.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kavrun::testing {
namespace {

const std::filesystem::path kFixtures = KAVRUN_FILE_FIXTURES;

const Text kDocx = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

TEST(ExtensionOfName, IsTheTextAfterTheLastDot) {
    const std::pair<Text, Text> cases[] = {
        {"report.pdf", "pdf"},
        {"archive.tar.gz", "gz"},
        {"a.b.C", "C"},
        {".bashrc", "bashrc"},
        {"name.", ""},
        {"README", ""},
        {"", ""},
        {Gbk("报告.文档"), Gbk("文档")},
        {Gbk("说明书"), ""},
    };
    for (const auto& [name, extension] : cases) {
        EXPECT_EQ(ExtensionOfName(name), extension) << name;
    }
}

std::string FixtureBytes(const char* file) {
    return ReadFileHead(kFixtures / file, kContentHeadBytes).bytes;
}

// The desktop's own database over the fixtures, each under its true name and
// under a lying one.
TEST(JudgeContent, FixturesAreKnownByTheirContent) {
    struct Case {
        const char* file;
        Text type;
        Mismatch mismatch;
    };
    const Case cases[] = {
        {"document.pdf", "application/pdf", Mismatch::None},
        {"document.jpg", "application/pdf", Mismatch::Renamed},
        {"picture.png", "image/png", Mismatch::None},
        {"picture.pdf", "image/png", Mismatch::Renamed},
        {"archive.zip", "application/zip", Mismatch::None},
        {"archive.png", "application/zip", Mismatch::Renamed},
        // A Word document is a zip that holds the document's parts ...
        {"report.docx", kDocx, Mismatch::None},
        // ... and a zip that holds none is no Word document.
        {"letter.docx", "application/zip", Mismatch::Renamed},
        {"notes.txt", "text/plain", Mismatch::None},
        // Text under the name of a format that always starts with its
        // signature.
        {"notes.pdf", "text/plain", Mismatch::NotThatFormat},
        {"program", "application/x-executable", Mismatch::None},
        {"program.txt", "application/x-executable", Mismatch::Renamed},
        // Every ELF file's content says "executable"; a library is one.
        {"library.so", "application/x-sharedlib", Mismatch::None},
        {"empty.txt", "application/x-zerosize", Mismatch::None},
        // Without an extension nothing can contradict, and the name
        // ("README") does not count.
        {"README", "text/plain", Mismatch::None},
    };
    MimeContentTypes types;
    for (const Case& c : cases) {
        const FileHead head = ReadFileHead(kFixtures / c.file, kContentHeadBytes);
        ASSERT_EQ(head.problem, FileHeadProblem::None) << c.file;
        const ContentVerdict verdict =
            JudgeContent(types, ExtensionOfName(c.file), head.bytes, /*wholeFile=*/true);
        EXPECT_EQ(verdict.type, c.type) << c.file;
        EXPECT_EQ(verdict.mismatch, c.mismatch) << c.file;
    }
}

// The kinds of file that a machine's own files are, and the renamed ones,
// against the desktop's database: file name, first bytes, what the verdict
// names and whether it warns.
TEST(JudgeContent, EverydayFilesAreNotWarnedAndRenamedOnesAre) {
    const std::string elf = FixtureBytes("program");
    const std::string pdf = FixtureBytes("document.pdf");
    const std::string png = FixtureBytes("picture.png");
    std::string randomBytes;
    for (int i = 0; i < 600; ++i) {
        randomBytes.push_back(static_cast<char>((i * 7919 + 13) % 251));
    }
    MimeContentTypes types;
    // The certificate's type goes by two names, and the database's version
    // decides which one is the type's own.
    const Text certificate = types.typesOfExtension("crt").front();
    const std::string pem =
        "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUQ\n-----END CERTIFICATE-----\n";
    struct Case {
        const char* name;
        std::string bytes;
        Text type;
        Mismatch mismatch;
    };
    const Case cases[] = {
        // Everyday text whose first bytes a weak rule takes for another
        // language: the name decides.
        {"app.js", "'use strict';\nvar a = 1;\n", "application/javascript", Mismatch::None},
        {"site.css", "/* layout */\nbody { margin: 0 }\n", "text/css", Mismatch::None},
        {"schema.sql", "/* tables */\nCREATE TABLE t (a int);\n", "application/sql",
         Mismatch::None},
        {"main.rs", "/* crate */\nfn main() {}\n", "text/rust", Mismatch::None},
        {"main.go", "// Package main\npackage main\n", "text/x-go", Mismatch::None},
        {"tool.py", "% not matlab\nimport os\n", "text/x-python", Mismatch::None},
        {"paper.tex", "% preamble\n\\documentclass{article}\n", "text/x-tex", Mismatch::None},
        {"notes.txt", "% a note\n", "text/plain", Mismatch::None},
        {"readme.md", "<!-- badges -->\n# Title\n", "text/markdown", Mismatch::None},
        {"readme2.md", "## Title\n", "text/markdown", Mismatch::None},
        {"data.xml", "<!-- data -->\n<a/>\n", "application/xml", Mismatch::None},
        // A TypeScript file is not a Qt translation because it is text.
        {"index.ts", "import x from 'y';\n", "text/plain", Mismatch::None},
        {"messages.ts", "<?xml version=\"1.0\"?>\n<TS version=\"2.1\"></TS>\n",
         "text/vnd.trolltech.linguist", Mismatch::None},
        // Of the name's several types, the one of the content's kind.
        {"Module.pm", "package Module;\n", "application/x-perl", Mismatch::None},
        {"package.json", "{\"name\": \"x\"}\n", "application/json", Mismatch::None},
        // A certificate under either of its usual names.
        {"ca.crt", pem, certificate, Mismatch::None},
        {"ca.pem", pem, certificate, Mismatch::None},
        {"bundle.pem", "# roots\n" + pem + pem, certificate, Mismatch::None},
        // Text in every encoding the tool meets.
        {"utf16.txt", std::string("\xFF\xFEh\0i\0\n\0", 8), "text/plain", Mismatch::None},
        {"utf16be.txt", std::string("\xFE\xFF\0h\0i\0\n", 8), "text/plain", Mismatch::None},
        {"bare16.txt", std::string("h\0e\0l\0l\0o\0\n\0", 12), "text/plain", Mismatch::None},
        {"gbk.txt", Gbk("你好，世界\n"), "text/plain", Mismatch::None},
        {"empty.png", "", "application/x-zerosize", Mismatch::None},
        // Extensions of several common meanings, of which the database knows
        // one (tracker music), and a backup, which may hold anything.
        {"go.mod", "module example.org/x\n", "text/plain", Mismatch::None},
        {"tutor.it", "Benvenuti\n", "text/plain", Mismatch::None},
        {"program.bak", elf, "application/x-executable", Mismatch::None},
        {"download.part", pdf, "application/pdf", Mismatch::None},
        {"pack-1a2b.pack", std::string("PACK\0\0\0\x02\0\0\0\x03", 12), "application/x-pak",
         Mismatch::None},
        // Renamed files.
        {"manual.txt", pdf, "application/pdf", Mismatch::Renamed},
        {"photo.jpg", elf, "application/x-executable", Mismatch::Renamed},
        // A script's type says "executable", but an ELF program is no script.
        {"install.sh", elf, "application/x-executable", Mismatch::Renamed},
        {"photo.pdf", png, "image/png", Mismatch::Renamed},
        {"picture.png", randomBytes, "application/octet-stream", Mismatch::NotThatFormat},
        {"photo.jpg", "#!/bin/sh\necho hi\n", "application/x-shellscript", Mismatch::NotThatFormat},
    };
    for (const Case& c : cases) {
        const ContentVerdict verdict =
            JudgeContent(types, ExtensionOfName(c.name), c.bytes, /*wholeFile=*/true);
        EXPECT_EQ(verdict.type, c.type) << c.name;
        EXPECT_EQ(verdict.mismatch, c.mismatch) << c.name;
    }
}

TEST(JudgeContent, DescriptionsAreTheDesktopsChineseOnes) {
    MimeContentTypes types;
    const FileHead head = ReadFileHead(kFixtures / "document.jpg", kContentHeadBytes);
    const ContentVerdict verdict = JudgeContent(types, "jpg", head.bytes);
    EXPECT_EQ(ContentStatusText(verdict), Gbk("文件内容：PDF 文档 (application/pdf)"));
    EXPECT_EQ(MismatchWarning("jpg", verdict),
              Gbk("该文件的扩展名是“jpg”（JPEG 图像），但内容实际上是：PDF 文档 "
                  "(application/pdf)。它可能被改过名字，请谨慎打开。"));
    // Unrecognised bytes are described too, though the registry has no
    // class for the unknown type.
    const ContentVerdict unknown = JudgeContent(types, "", std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(ContentStatusText(unknown), Gbk("文件内容：未知 (application/octet-stream)"));
    EXPECT_EQ(MismatchWarning("", unknown), "");
}

// The rule, over a database of tables.
class MismatchRuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        types_.contentOf = {{"%PDF", "application/pdf"},
                            {"\x01PNG", "image/png"},
                            {"\x01ZIP", "application/zip"},
                            {"\x01ODT", "application/vnd.oasis.opendocument.text"},
                            {"TEXT", "text/plain"},
                            {"% weak", "text/x-matlab"},
                            {"\x01ELF", "application/x-executable"},
                            {"\x01OLE", "application/x-ole-storage"},
                            {"\x01MPEGTS", "video/mp2t"},
                            {"\x01TGA", "image/x-tga"}};
        // Text that no rule names has no rule's priority.
        types_.priorities = {{"text/x-matlab", 10}, {"image/x-tga", 10}, {"text/plain", 0}};
        types_.parents = {
            {kDocx, {"application/zip"}},
            {"application/vnd.oasis.opendocument.text", {"application/zip"}},
            {"text/x-csrc", {"text/plain"}},
            {"text/x-matlab", {"text/plain"}},
            {"text/vnd.trolltech.linguist", {"application/xml"}},
            {"application/xml", {"text/plain"}},
            {"application/x-shellscript", {"application/x-executable", "text/plain"}}};
        types_.extensionTypes = {{"pdf", {"application/pdf"}},
                                 {"jpg", {"image/jpeg"}},
                                 {"png", {"image/png"}},
                                 {"docx", {kDocx}},
                                 {"zip", {"application/zip"}},
                                 {"c", {"text/x-csrc"}},
                                 {"txt", {"text/plain"}},
                                 {"sh", {"application/x-shellscript"}},
                                 {"so", {"application/x-sharedlib"}},
                                 {"ai", {"application/illustrator"}},
                                 {"xls", {"application/vnd.ms-excel"}},
                                 {"dat", {"application/x-some-data"}},
                                 {"bak", {"application/x-trash"}},
                                 {"mod", {"audio/x-mod"}},
                                 {"ts", {"text/vnd.trolltech.linguist", "video/mp2t"}}};
        types_.descriptions = {{"image/jpeg", "JPEG"}, {"text/vnd.trolltech.linguist", "QT"}};
    }
    FakeContentTypes types_;
};

TEST_F(MismatchRuleTest, TheNameFirstAndOnlyStrongContentAgainstIt) {
    struct Case {
        std::string head;
        Text extension;
        Text type;  // what the verdict names
        Mismatch mismatch;
    };
    const Case cases[] = {
        {"%PDF", "pdf", "application/pdf", Mismatch::None},
        {"%PDF", "jpg", "application/pdf", Mismatch::Renamed},
        // PDF is a text form no text file takes by chance.
        {"%PDF", "txt", "application/pdf", Mismatch::Renamed},
        // The extension's type derives from the content's: the name says
        // which, if the zip holds the document's parts (these bytes hold
        // none, and are the whole file).
        {"\x01ZIP", "docx", "application/zip", Mismatch::Renamed},
        {"TEXT", "c", "text/x-csrc", Mismatch::None},
        // A weak rule is no evidence against a text name, nor a match
        // against a binary one.
        {"% weak", "c", "text/x-csrc", Mismatch::None},
        {"% weak", "txt", "text/plain", Mismatch::None},
        {"\x01TGA", "dat", "application/x-some-data", Mismatch::None},
        // The content's type derives from the extension's.
        {"\x01ODT", "zip", "application/vnd.oasis.opendocument.text", Mismatch::None},
        {"TEXT", "jpg", "text/plain", Mismatch::NotThatFormat},
        {"\x01PNG", "docx", "image/png", Mismatch::Renamed},
        // Unrecognised bytes may be anything, unless the name's format always
        // starts with its signature; no bytes are nothing.
        {"\x01\x02", "dat", "application/x-some-data", Mismatch::None},
        {"\x01\x02", "png", "application/octet-stream", Mismatch::NotThatFormat},
        {"\x01\x02", "jpg", "application/octet-stream", Mismatch::NotThatFormat},
        {"", "png", "application/x-zerosize", Mismatch::None},
        // No extension, or one the database does not know: nothing to
        // contradict.
        {"%PDF", "", "application/pdf", Mismatch::None},
        {"%PDF", "abc1", "application/pdf", Mismatch::None},
        // Any of the extension's equally named types will do; text picks
        // none of them, and a signature of neither is no renaming.
        {"\x01MPEGTS", "ts", "video/mp2t", Mismatch::None},
        {"TEXT", "ts", "text/plain", Mismatch::None},
        {"\x01PNG", "ts", "image/png", Mismatch::NoneOfItsMeanings},
        // Kinships the database does not state.
        {"\x01ELF", "so", "application/x-sharedlib", Mismatch::None},
        {"%PDF", "ai", "application/illustrator", Mismatch::None},
        {"\x01OLE", "xls", "application/vnd.ms-excel", Mismatch::None},
        {"\x01ELF", "jpg", "application/x-executable", Mismatch::Renamed},
        {"\x01ZIP", "so", "application/zip", Mismatch::Renamed},
        // A script type over a program: a script is no ELF program.
        {"\x01ELF", "sh", "application/x-executable", Mismatch::Renamed},
        // A backup holds anything; an extension of several common meanings
        // is not contradicted.
        {"\x01ELF", "bak", "application/x-executable", Mismatch::None},
        {"\x01ZIP", "mod", "application/zip", Mismatch::None},
        {"TEXT", "mod", "text/plain", Mismatch::None},
    };
    for (const Case& c : cases) {
        const ContentVerdict verdict = JudgeContent(types_, c.extension, c.head, true);
        EXPECT_EQ(verdict.type, c.type) << c.head << " as ." << c.extension;
        EXPECT_EQ(verdict.mismatch, c.mismatch) << c.head << " as ." << c.extension;
    }
}

TEST_F(MismatchRuleTest, TheWarningsNameTheRegistrysClassAndFallBackToTypeNames) {
    const ContentVerdict renamed = JudgeContent(types_, "jpg", "\x01PNG");
    ASSERT_EQ(renamed.mismatch, Mismatch::Renamed);
    // Without a description, the type's name stands in.
    EXPECT_EQ(MismatchWarning("JPG", renamed),
              Gbk("该文件的扩展名是“JPG”（JPEG），但内容实际上是：image/png (image/png)。"
                  "它可能被改过名字，请谨慎打开。"));
    const ContentVerdict several = JudgeContent(types_, "ts", "\x01PNG");
    ASSERT_EQ(several.mismatch, Mismatch::NoneOfItsMeanings);
    EXPECT_EQ(several.extensionDescription, "QT");
    EXPECT_EQ(MismatchWarning("TS", several),
              Gbk("该文件的扩展名“TS”有多种含义（如QT），但内容实际上是：image/png "
                  "(image/png)，不是其中任何一种。请谨慎打开。"));
    const ContentVerdict notThat = JudgeContent(types_, "png", "\x01\x02");
    ASSERT_EQ(notThat.mismatch, Mismatch::NotThatFormat);
    EXPECT_EQ(MismatchWarning("png", notThat),
              Gbk("该文件的扩展名是“png”（image/png），但内容开头没有这种格式必有的标志，"
                  "并不是这种文件，实际内容是：application/octet-stream "
                  "(application/octet-stream)。它可能已损坏或被改过名字，请谨慎打开。"));
}

// What the window is told, with fakes of the window and the real database.
class IdentifyFileTest : public ::testing::Test {
  protected:
    void Identify(const std::filesystem::path& file) { IdentifyFile(context_, file); }

    FakeTextBox extensionBox_;
    FakeWindow window_;
    ScriptedMessageBoxes messages_;
    FakeClock clock_;
    FakeEventPump events_;
    MimeContentTypes types_;
    FileIdentityContext context_{
        extensionBox_, messages_, types_,
        [this](const Text& status, const std::function<void()>& whileShown) {
            ShowTitleStatus(status, window_, clock_, events_, whileShown);
        }};
    TempDir dir_;
};

TEST_F(IdentifyFileTest, ADisguisedFileIsLookedUpShownAndWarnedAbout) {
    Text titleDuringWarning;
    messages_.whileShown = [this, &titleDuringWarning] {
        titleDuringWarning = window_.currentTitle;
    };
    Identify(kFixtures / "document.jpg");

    EXPECT_EQ(extensionBox_.value, "jpg");
    EXPECT_EQ(extensionBox_.changes, 1);
    const Text status = Gbk("文件内容：PDF 文档 (application/pdf)");
    EXPECT_EQ(window_.titles, (std::vector<Text>{status, IdleTitle()}));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages_.shown[0].message,
              Gbk("该文件的扩展名是“jpg”（JPEG 图像），但内容实际上是：PDF 文档 "
                  "(application/pdf)。它可能被改过名字，请谨慎打开。"));
    EXPECT_EQ(titleDuringWarning, status);
    // The status stays for two seconds, the window live meanwhile.
    EXPECT_GE(clock_.now - 1000, kStatusMilliseconds);
    EXPECT_GT(events_.dispatches, 0);
}

TEST_F(IdentifyFileTest, AnHonestFileIsShownWithoutAWarning) {
    Identify(kFixtures / "picture.png");
    EXPECT_EQ(extensionBox_.value, "png");
    EXPECT_EQ(window_.titles,
              (std::vector<Text>{Gbk("文件内容：PNG 图像 (image/png)"), IdleTitle()}));
    EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(IdentifyFileTest, TheExtensionGoesInAsTheProgramsTextWhateverItsCase) {
    std::filesystem::copy_file(kFixtures / "document.pdf", dir_ / u8"报告.PDF");
    std::filesystem::copy_file(kFixtures / "notes.txt", dir_ / u8"说明.文档");
    Identify(dir_ / u8"报告.PDF");
    EXPECT_EQ(extensionBox_.value, "PDF");
    Identify(dir_ / u8"说明.文档");
    EXPECT_EQ(extensionBox_.value, Gbk("文档"));
    EXPECT_TRUE(messages_.shown.empty());
}

// A path that is not a readable regular file gets one warning naming it, and
// nothing else happens: the box, the lookup and the title are untouched.
TEST_F(IdentifyFileTest, WhatCannotBeReadIsNamedAndLeftAlone) {
    std::filesystem::create_directory(dir_ / "folder");
    ASSERT_EQ(mkfifo((dir_ / "pipe.txt").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir_ / "gone.pdf", dir_ / "dangling.pdf");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir_ / "socket.pdf").string();
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    struct Case {
        std::filesystem::path path;
        const char* reason;
    };
    const Case cases[] = {
        {dir_ / "missing.pdf", "文件不存在。"},
        {dir_ / "dangling.pdf", "文件不存在。"},
        {dir_ / "folder", "这是一个文件夹，不是文件。"},
        {dir_ / "pipe.txt", "这是一个命名管道（FIFO），不能读取它来识别内容。"},
        {"/dev/null", "这是一个设备文件，不能读取它来识别内容。"},
        {dir_ / "socket.pdf", "这是一个套接字，不能读取它来识别内容。"},
    };
    for (const Case& c : cases) {
        messages_.shown.clear();
        Identify(c.path);
        ASSERT_EQ(messages_.shown.size(), 1u) << c.path;
        EXPECT_EQ(messages_.shown[0].kind, MessageKind::Warning);
        EXPECT_EQ(messages_.shown[0].message,
                  Gbk("无法识别文件“") + c.path.string() + Gbk("”：") + Gbk(c.reason));
    }
    ::close(listener);
    EXPECT_EQ(extensionBox_.changes, 0);
    EXPECT_TRUE(window_.titles.empty());
}

TEST(ReadFileHead, ReadsAtMostTheLimit) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 100000; ++i) {
        bytes.push_back(static_cast<char>('a' + i % 26));
    }
    std::ofstream(dir / "big.txt", std::ios::binary) << bytes;
    const FileHead head = ReadFileHead(dir / "big.txt", kContentHeadBytes);
    EXPECT_EQ(head.problem, FileHeadProblem::None);
    EXPECT_EQ(head.bytes, bytes.substr(0, kContentHeadBytes));
}

TEST(ReadFileHead, AFileWithoutReadPermissionIsUnreadable) {
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec);
    std::ofstream(dir / "secret.pdf") << "%PDF-1.4";
    std::filesystem::permissions(dir / "secret.pdf", std::filesystem::perms::owner_write);
    const auto readAs = [&] {
        return ReadFileHead(dir / "secret.pdf", kContentHeadBytes).problem ==
                       FileHeadProblem::Unreadable
                   ? 0
                   : 1;
    };
    if (geteuid() != 0) {
        EXPECT_EQ(readAs(), 0);
        return;
    }
    // Root reads everything: the check runs as somebody without rights.
    const int user = UnprivilegedUserId();
    if (user < 0) {
        GTEST_SKIP() << "no unprivileged account to read as";
    }
    EXPECT_EQ(RunInChild([&] { return setuid(static_cast<uid_t>(user)) == 0 ? readAs() : 2; }), 0);
}

}  // namespace
}  // namespace kavrun::testing
