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

// The desktop's own database over the fixtures, each under its true name and
// under a lying one.
TEST(JudgeContent, FixturesAreKnownByTheirContent) {
    struct Case {
        const char* file;
        Text type;
        bool contradicts;
    };
    const Case cases[] = {
        {"document.pdf", "application/pdf", false},
        {"document.jpg", "application/pdf", true},
        {"picture.png", "image/png", false},
        {"picture.pdf", "image/png", true},
        {"archive.zip", "application/zip", false},
        {"archive.png", "application/zip", true},
        // A zip named as a Word document is one: the name says which zip.
        {"letter.docx", kDocx, false},
        {"notes.txt", "text/plain", false},
        {"notes.pdf", "text/plain", true},
        {"program", "application/x-executable", false},
        {"program.txt", "application/x-executable", true},
        // Every ELF file's content says "executable"; a library is one.
        {"library.so", "application/x-sharedlib", false},
        {"empty.txt", "application/x-zerosize", false},
        // Without an extension nothing can contradict, and the name
        // ("README") does not count.
        {"README", "text/plain", false},
    };
    MimeContentTypes types;
    for (const Case& c : cases) {
        const FileHead head = ReadFileHead(kFixtures / c.file, kContentHeadBytes);
        ASSERT_EQ(head.problem, FileHeadProblem::None) << c.file;
        const ContentVerdict verdict = JudgeContent(types, ExtensionOfName(c.file), head.bytes);
        EXPECT_EQ(verdict.type, c.type) << c.file;
        EXPECT_EQ(verdict.contradictsExtension, c.contradicts) << c.file;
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
}

// The rule, over a database of tables.
class MismatchRuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        types_.contentOf = {{"PDF", "application/pdf"},
                            {"PNG", "image/png"},
                            {"ZIP", "application/zip"},
                            {"ODT", "application/vnd.oasis.opendocument.text"},
                            {"TEXT", "text/plain"},
                            {"ELF", "application/x-executable"},
                            {"OLE", "application/x-ole-storage"},
                            {"MPEGTS", "video/mp2t"}};
        types_.parents = {{kDocx, {"application/zip"}},
                          {"application/vnd.oasis.opendocument.text", {"application/zip"}},
                          {"text/x-csrc", {"text/plain"}}};
        types_.extensionTypes = {{"pdf", {"application/pdf"}},
                                 {"jpg", {"image/jpeg"}},
                                 {"docx", {kDocx}},
                                 {"zip", {"application/zip"}},
                                 {"c", {"text/x-csrc"}},
                                 {"so", {"application/x-sharedlib"}},
                                 {"ai", {"application/illustrator"}},
                                 {"xls", {"application/vnd.ms-excel"}},
                                 {"ts", {"text/vnd.trolltech.linguist", "video/mp2t"}}};
        types_.descriptions = {{"image/jpeg", "JPEG"}, {"text/vnd.trolltech.linguist", "QT"}};
    }
    FakeContentTypes types_;
};

TEST_F(MismatchRuleTest, ContentAgreesWithItsKindAndItsRelativesOnly) {
    struct Case {
        const char* head;
        Text extension;
        Text type;  // what the verdict names
        bool contradicts;
    };
    const Case cases[] = {
        {"PDF", "pdf", "application/pdf", false},
        {"PDF", "jpg", "application/pdf", true},
        // The extension's type derives from the content's: the name says which.
        {"ZIP", "docx", kDocx, false},
        {"TEXT", "c", "text/x-csrc", false},
        // The content's type derives from the extension's.
        {"ODT", "zip", "application/vnd.oasis.opendocument.text", false},
        {"TEXT", "jpg", "text/plain", true},
        {"PNG", "docx", "image/png", true},
        // Unrecognised bytes may be anything; no bytes are nothing.
        {"\x01\x02", "jpg", "application/octet-stream", false},
        {"", "jpg", "application/x-zerosize", false},
        // No extension, or one the database does not know: nothing to
        // contradict.
        {"PDF", "", "application/pdf", false},
        {"PDF", "abc1", "application/pdf", false},
        // Any of the extension's equally named types will do.
        {"MPEGTS", "ts", "video/mp2t", false},
        {"PNG", "ts", "image/png", true},
        // Kinships the database does not state.
        {"ELF", "so", "application/x-sharedlib", false},
        {"PDF", "ai", "application/illustrator", false},
        {"OLE", "xls", "application/vnd.ms-excel", false},
        {"ELF", "jpg", "application/x-executable", true},
        {"ZIP", "so", "application/zip", true},
    };
    for (const Case& c : cases) {
        const ContentVerdict verdict = JudgeContent(types_, c.extension, c.head);
        EXPECT_EQ(verdict.type, c.type) << c.head << " as ." << c.extension;
        EXPECT_EQ(verdict.contradictsExtension, c.contradicts) << c.head << " as ." << c.extension;
    }
}

TEST_F(MismatchRuleTest, TheWarningNamesTheRegistrysClassAndFallsBackToTypeNames) {
    const ContentVerdict verdict = JudgeContent(types_, "ts", "PNG");
    ASSERT_TRUE(verdict.contradictsExtension);
    EXPECT_EQ(verdict.extensionDescription, "QT");
    // Without a description, the type's name stands in.
    EXPECT_EQ(verdict.description, "image/png");
    EXPECT_EQ(MismatchWarning("TS", verdict),
              Gbk("该文件的扩展名是“TS”（QT），但内容实际上是：image/png (image/png)。"
                  "它可能被改过名字，请谨慎打开。"));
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
