// `kavrun --identify FILE...` as a script runs it: the real program without
// any display, its lines, its messages and its exit statuses.

#include <QProcess>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/real_program.h"
#include "support/temp_dir.h"

namespace kavrun::testing {
namespace {

const std::filesystem::path kFixtures = KAVRUN_FILE_FIXTURES;

QString Arg(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

class IdentifyCommandTest : public ::testing::Test {
  protected:
    // Without any display: a command that tried to open a window would fail.
    Outcome Program(const QStringList& arguments) const {
        QProcess program;
        program.setProcessEnvironment(HeadlessEnvironment(dir_ / "data"));
        program.setWorkingDirectory(Arg(kFixtures));
        return RunToEnd(program, arguments, 20000);
    }

    TempDir dir_;
};

TEST_F(IdentifyCommandTest, PrintsOneLinePerFileAndWarnsOnlyAboutContradictions) {
    const Outcome honest = Program({"--identify", "document.pdf", "notes.txt", "report.docx"});
    EXPECT_EQ(honest.status, 0) << honest.err;
    EXPECT_EQ(honest.out,
              "document.pdf\tapplication/pdf\tPDF 文档\n"
              "notes.txt\ttext/plain\t纯文本文档\n"
              "report.docx\tapplication/vnd.openxmlformats-officedocument.wordprocessingml."
              "document\tWord 2007 文档\n");
    EXPECT_EQ(honest.err, "");

    const Outcome mixed = Program({"--identify", "picture.png", "document.jpg", "letter.docx"});
    EXPECT_EQ(mixed.status, 1) << mixed.err;
    EXPECT_EQ(mixed.out,
              "picture.png\timage/png\tPNG 图像\n"
              "document.jpg\tapplication/pdf\tPDF 文档\t警告：该文件的扩展名是“jpg”（JPEG "
              "图像），但内容实际上是：PDF 文档 (application/pdf)。它可能被改过名字，请谨慎打开。\n"
              "letter.docx\tapplication/zip\tZip 归档文件\t警告：该文件的扩展名是“docx”（Word "
              "2007 文档），但内容实际上是：Zip 归档文件 (application/zip)。"
              "它可能被改过名字，请谨慎打开。\n");
    EXPECT_EQ(mixed.err, "");
}

// A file that cannot be read is named on standard error and the others are
// still printed; a FIFO or a device is never read, so nothing waits.
TEST_F(IdentifyCommandTest, WhatCannotBeReadIsReportedAndTheRestPrinted) {
    ASSERT_EQ(mkfifo((dir_ / "pipe.txt").c_str(), 0600), 0);
    const Outcome run = Program({"--identify", Arg(dir_ / "pipe.txt"), "document.jpg",
                                 Arg(dir_ / "missing.pdf"), "/dev/zero", "notes.txt"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out,
              "document.jpg\tapplication/pdf\tPDF 文档\t警告：该文件的扩展名是“jpg”（JPEG "
              "图像），但内容实际上是：PDF 文档 (application/pdf)。它可能被改过名字，请谨慎打开。\n"
              "notes.txt\ttext/plain\t纯文本文档\n");
    EXPECT_EQ(run.err,
              "kavrun: 无法识别文件“" + (dir_ / "pipe.txt").string() +
                  "”：这是一个命名管道（FIFO），不能读取它来识别内容。\n"
                  "kavrun: 无法识别文件“" +
                  (dir_ / "missing.pdf").string() +
                  "”：文件不存在。\n"
                  "kavrun: 无法识别文件“/dev/zero”：这是一个设备文件，不能读取它来识别内容。\n");
}

TEST_F(IdentifyCommandTest, NeedsAFileAndStandsAlone) {
    const Outcome none = Program({"--identify"});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "kavrun: --identify 需要至少一个文件。\n用 kavrun --help 查看用法。\n");

    const Outcome two = Program({"--identify", "--lookup", "txt", "notes.txt"});
    EXPECT_EQ(two.status, 2);
    EXPECT_EQ(two.out, "");

    const Outcome help = Program({"--help"});
    EXPECT_NE(help.out.find("--identify 文件..."), std::string::npos);
}

}  // namespace
}  // namespace kavrun::testing
