// The command line of the real program: each command and each error, run as
// a script would, without a display; and beside a running window.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include "cli/command_line.h"
#include "cli/command_program.h"
#include "platform/gbk.h"
#include "platform/literal.h"
#include "product/product_texts.h"
#include "schema/extension_schema.h"
#include "store/extension_database.h"
#include "support/temp_dir.h"

namespace kavrun::testing {
namespace {

using CommandLineTest = CommandProgramTest;

TEST_F(CommandLineTest, HelpAndVersionPrintWithoutADisplay) {
    struct Case {
        QStringList arguments;
        std::string start;
    };
    // The third case shows that `--help` wins even when a command such as `--lookup` comes before
    // it on the line.
    const Case cases[] = {
        {{"--help"}, "用法："},
        {{"-h"}, "用法："},
        {{"--lookup", "txt", "--help"}, "用法："},
        {{"--version"}, "kavrun 1.2.1\n"},
        {{"-v"}, "kavrun 1.2.1\n"},
    };
    for (const Case& c : cases) {
        const Outcome run = Program(c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments.join(' ').toStdString() << run.err;
        // Help text continues past its first line, so only the expected opening of standard output
        // is compared, cut to the length of `c.start`.
        EXPECT_EQ(run.out.substr(0, c.start.size()), c.start)
            << c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, "");
    }
    // Each long option the program accepts must be named somewhere in the help text. A new option
    // missing from the help fails here.
    const std::string help = Program({"--help"}).out;
    for (const char* option : {"--lookup", "--export", "--readable", "--encoding", "--import",
                               "--policy", "--database", "--version"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

// Lookup prints the stored annotation, or a fallback text after `kPreface`. The exit status is 0
// when some description was found and 1 when none was, though text is printed either way.
TEST_F(CommandLineTest, LookupPrintsWhatTheAnnotationBoxWouldShow) {
    Seed(db_, seeded_);
    struct Case {
        QString extension;
        std::string out;
        int status;
    };
    // "Doc" finds the record stored as "DOC", so matching ignores case. "中 文" with a space still
    // finds "中文". A stored "\r\n" inside an annotation is printed as it is, with a single "\n"
    // added at the end.
    const Case cases[] = {
        {"txt", "文本文件\n", 0},
        {"Doc", "Word 文档\r\n第二行\n", 0},
        {"中 文", "扩展名也可以是中文\n", 0},
        {"pdf", std::string(kPreface) + "PDF 文档\n", 0},
        {"abc1", std::string(kPreface) + "ABC1 文件\n", 1},
        {"", std::string(kPreface) + "无格式文件\n", 1},
        {"?", Utf8(HelpText()) + "\n", 0},
    };
    for (const Case& c : cases) {
        // `dbArg_` names the seeded database, so every case reads the same three records.
        const Outcome run = Program({"--database", dbArg_, "--lookup", c.extension});
        EXPECT_EQ(run.out, c.out) << c.extension.toStdString();
        EXPECT_EQ(run.status, c.status) << c.extension.toStdString() << run.err;
    }
}

// --lookup shows what the window would show before its first start; --export
// has nothing to write and says so. Neither creates anything.
TEST_F(CommandLineTest, AMissingDatabaseReadsAsEmptyForLookupAndIsNotCreated) {
    // Without `--database` the default location is used, which does not exist here. "txt" then
    // gets the preface and fallback text instead of a stored annotation, yet still exits with 0.
    const Outcome lookup = Program({"--lookup", "txt"});
    EXPECT_EQ(lookup.status, 0) << lookup.err;
    EXPECT_EQ(lookup.out, std::string(kPreface) + "纯文本文档\n");
    const Outcome unknown = Program({"--database", dbArg_, "--lookup", "abc1"});
    EXPECT_EQ(unknown.status, 1);
    // Export with no database file fails with `kExitDatabase` and says so on standard error.
    // Nothing goes to standard output.
    const Outcome exported = Program({"--export"});
    EXPECT_EQ(exported.status, kExitDatabase);
    EXPECT_EQ(exported.out, "");
    EXPECT_NE(exported.err.find("数据库文件不存在"), std::string::npos) << exported.err;
    // Neither the usual database nor its folder, nor the one named.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "data"));
    EXPECT_FALSE(std::filesystem::exists(db_));
}

// The exchange form joins records with ";;;" and splits extension from annotation with ",,,", with
// no separator after the last record. The readable form puts extension and annotation on their own
// "\r\n" lines, with a blank line between records. Extensions are written as stored ("txt",
// "DOC").
TEST_F(CommandLineTest, ExportWritesEitherFormInEitherEncoding) {
    Seed(db_, seeded_);
    const Text exchange =
        Gbk("txt,,,文本文件;;;DOC,,,Word 文档\r\n第二行;;;中文,,,扩展名也可以是中文");
    const Text readable =
        Gbk("txt\r\n文本文件\r\n\r\nDOC\r\nWord 文档\r\n第二行\r\n\r\n中文\r\n扩展名也可以是中文");
    struct Case {
        QStringList options;
        std::string bytes;
    };
    // With no `--encoding`, export is UTF-8. "GBK" in capitals is accepted, so the encoding name
    // ignores case.
    const Case cases[] = {
        {{}, Utf8(exchange)},
        {{"--encoding", "utf-8"}, Utf8(exchange)},
        {{"--readable"}, Utf8(readable)},
        {{"--encoding", "gbk"}, exchange},
        {{"--readable", "--encoding", "GBK"}, readable},
    };
    for (const Case& c : cases) {
        // With no file name after `--export`, the bytes go to standard output.
        const Outcome toOutput = Program(QStringList{"--database", dbArg_, "--export"} + c.options);
        EXPECT_EQ(toOutput.status, 0) << toOutput.err;
        EXPECT_EQ(toOutput.out, c.bytes) << c.options.join(' ').toStdString();

        // A file is replaced whole.
        WriteFile(dir_ / "work" / "out.txt", std::string(100000, 'x'));
        // The relative "out.txt" resolves against the working folder `Program` sets, which is
        // dir_/work. The file was first filled with 100000 bytes, so any leftover tail would show.
        const Outcome toFile =
            Program(QStringList{"--database", dbArg_, "--export", "out.txt"} + c.options);
        EXPECT_EQ(toFile.status, 0) << toFile.err;
        EXPECT_EQ(toFile.out, "");
        EXPECT_EQ(FileBytes(dir_ / "work" / "out.txt"), c.bytes)
            << c.options.join(' ').toStdString();
    }

    // Writing into a folder that does not exist must fail with `kExitFile` and must not create the
    // folder or a partial file anywhere under dir_.
    const auto before = Snapshot(dir_.path());
    const Outcome unwritable =
        Program({"--database", dbArg_, "--export", Arg(dir_ / "no-such-folder" / "out.txt")});
    EXPECT_EQ(unwritable.status, kExitFile);
    EXPECT_NE(unwritable.err.find("无法写入文件"), std::string::npos) << unwritable.err;
    EXPECT_EQ(Snapshot(dir_.path()), before);
}

// One stored record "txt" with a 10-byte annotation meets an imported "TXT", so duplicates are
// matched without regard to case. keep leaves the stored record. overwrite replaces it, taking the
// imported spelling "TXT". auto, and no policy at all, replaced it when the import was longer (12
// bytes against 10). Under auto, a different import of equal length (10 against 10) is kept out.
TEST_F(CommandLineTest, ImportMergesByThePolicyAndPrintsTheClosingMessage) {
    const Text stored = "0123456789";
    const Text longer = "0123456789AB";
    struct Case {
        QStringList policy;
        Text imported;
        std::string out;
        Records after;
    };
    // In every case the total stays 1: a merge replaces the duplicate instead of adding a second
    // record. Only the imported count changes.
    const Case cases[] = {
        {{"--policy", "keep"},
         longer,
         "导入完毕！共导入 0 条有效记录，当前库存全部记录有 1 条\n",
         {{"txt", stored}}},
        {{"--policy", "overwrite"},
         longer,
         "导入完毕！共导入 1 条有效记录，当前库存全部记录有 1 条\n",
         {{"TXT", longer}}},
        {{"--policy", "auto"},
         longer,
         "导入完毕！共导入 1 条有效记录，当前库存全部记录有 1 条\n",
         {{"TXT", longer}}},
        {{}, longer, "导入完毕！共导入 1 条有效记录，当前库存全部记录有 1 条\n", {{"TXT", longer}}},
        {{"--policy", "AUTO"},
         "9876543210",
         "导入完毕！共导入 0 条有效记录，当前库存全部记录有 1 条\n",
         {{"txt", stored}}},
    };
    for (const Case& c : cases) {
        // A fresh database per case keeps one case's merge from deciding the next.
        const std::filesystem::path db = FreshDatabase();
        Seed(db, {{"txt", stored}});
        WriteFile(dir_ / "work" / "in.txt", "TXT,,," + c.imported);
        const Outcome run =
            Program(QStringList{"--database", Arg(db), "--import", "in.txt"} + c.policy);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.policy.join(' ').toStdString();
        EXPECT_EQ(Read(db), c.after) << c.policy.join(' ').toStdString();
    }
}

// Whatever the file's encoding, the database ends up holding the same GBK text, because `records`
// is built with `Gbk(...)`.
TEST_F(CommandLineTest, ImportReadsTheFileAsTheDialogLoadsIt) {
    const Text text = Gbk("中文,,,注释;;;doc,,,文档");
    const Records records{{Gbk("中文"), Gbk("注释")}, {"doc", Gbk("文档")}};
    struct Case {
        std::string bytes;
        QStringList encoding;
    };
    // "\xEF\xBB\xBF" is the UTF-8 byte order mark. It must be dropped, not stored as part of the
    // first extension.
    const Case cases[] = {
        {text, {}},                                             // GBK, found out
        {Utf8(text), {}},                                       // UTF-8, found out
        {"\xEF\xBB\xBF" + Utf8(text), {"--encoding", "auto"}},  // with its mark
        {"\xEF\xBB\xBF" + Utf8(text), {"--encoding", "utf-8"}},
        {text, {"--encoding", "gbk"}},
    };
    for (const Case& c : cases) {
        const std::filesystem::path db = FreshDatabase();
        Seed(db, {});
        WriteFile(dir_ / "work" / "in.txt", c.bytes);
        const Outcome run =
            Program(QStringList{"--database", Arg(db), "--import", "in.txt"} + c.encoding);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Read(db), records) << c.encoding.join(' ').toStdString();
    }
    // An empty database at `db_` makes the refusal below come from the encoding check, not from a
    // missing database.
    Seed(db_, {});

    // GBK bytes are not UTF-8: refused when UTF-8 is asked for, nothing written.
    WriteFile(dir_ / "work" / "in.txt", text);
    const auto before = Snapshot(dir_.path());
    // The `Snapshot` comparison shows the refusal happens before the database is touched.
    const Outcome refused =
        Program({"--database", dbArg_, "--import", "in.txt", "--encoding", "utf-8"});
    EXPECT_EQ(refused.status, kExitFile);
    EXPECT_NE(refused.err.find("不是有效的 UTF-8"), std::string::npos) << refused.err;
    EXPECT_EQ(Snapshot(dir_.path()), before);
}

// Every bad command line: a message on standard error, a non-zero status,
// and nothing written anywhere.
TEST_F(CommandLineTest, BadInputIsRefusedAndNothingIsWritten) {
    // The seeded database and an existing in.txt mean each case can fail only because of its own
    // arguments. The folder is there so that importing a directory can be tried.
    Seed(db_, seeded_);
    WriteFile(dir_ / "work" / "in.txt", "new,,,entry");
    std::filesystem::create_directory(dir_ / "work" / "folder");
    struct Case {
        QStringList arguments;
        int status;
        std::string says;
    };
    // The cases cover unknown options, a toolkit option ("-style") missing its value, and options
    // missing their values. They also cover values given to flags, two commands or one command
    // twice, modifiers without their command, unknown or disallowed encodings and policies ("auto"
    // is refused for export, "manual" for import), extra arguments, and files that cannot be read.
    // Only the last two give `kExitFile`; the rest give `kExitUsage`.
    const Case cases[] = {
        {{"--bogus"}, kExitUsage, "未知的选项：--bogus"},
        {{"-style"}, kExitUsage, "选项 -style 后面缺少它的值"},
        {{"-xyz"}, kExitUsage, "未知的选项：-xyz"},
        {{"--lookup"}, kExitUsage, "选项 --lookup 后面缺少扩展名"},
        {{"--import"}, kExitUsage, "选项 --import 后面缺少文件"},
        {{"--export=a.txt"}, kExitUsage, "选项 --export 不带值：--export=a.txt"},
        {{"--readable=yes", "--export"}, kExitUsage, "选项 --readable 不带值"},
        {{"--lookup", "txt", "--export"}, kExitUsage, "一次只能用一个"},
        {{"--export", "--import", "in.txt"}, kExitUsage, "一次只能用一个"},
        {{"--lookup", "a", "--lookup", "b"}, kExitUsage, "只能给出一次"},
        {{"--readable"}, kExitUsage, "--readable 只用于 --export"},
        {{"--lookup", "txt", "--policy", "keep"}, kExitUsage, "--policy 只用于 --import"},
        {{"--lookup", "txt", "--encoding", "gbk"}, kExitUsage, "--encoding 只用于"},
        {{"--export", "--encoding", "latin1"}, kExitUsage, "无效的编码：latin1"},
        {{"--export", "--encoding", "auto"}, kExitUsage, "无效的编码：auto"},
        {{"--import", "in.txt", "--encoding", "utf-16"}, kExitUsage, "无效的编码"},
        {{"--import", "in.txt", "--policy", "manual"}, kExitUsage, "不能手动审查"},
        {{"--import", "in.txt", "--policy", "newest"}, kExitUsage, "无效的重复处理规则：newest"},
        {{"--lookup", "txt", "extra"}, kExitUsage, "多余的参数：extra"},
        {{"--export", "a.txt", "b.txt"}, kExitUsage, "多余的参数：b.txt"},
        {{"a.pdf", "b.pdf"}, kExitUsage, "多余的参数：b.pdf"},
        {{"--database", "", "--lookup", "txt"}, kExitUsage, "--database 需要"},
        {{"--import", "missing.txt"}, kExitFile, "无法读取文件：missing.txt"},
        {{"--import", "folder"}, kExitFile, "无法读取文件：folder"},
    };
    // One snapshot is taken before all cases and each case is compared with it, so a write by any
    // case fails that case.
    const auto before = Snapshot(dir_.path());
    for (const Case& c : cases) {
        // `--database` is added unless the case gives its own, so no case reaches the default
        // location under dir_.
        const QStringList database =
            c.arguments.contains("--database") ? QStringList() : QStringList{"--database", dbArg_};
        const Outcome run = Program(database + c.arguments);
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << shown << "\n" << run.err;
        // Every message is the program's own, in Chinese: none of the parser's.
        for (const char* english : {"Missing", "Unexpected", "Unknown", "option", "value"}) {
            EXPECT_EQ(run.err.find(english), std::string::npos) << shown << "\n" << run.err;
        }
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(Snapshot(dir_.path()), before) << shown;
    }
}

TEST_F(CommandLineTest, ADamagedDatabaseIsAnErrorAndIsLeftAsItIs) {
    // A 4096-byte file of one repeated byte does not begin with SQLite's header, so opening it as
    // a database fails.
    WriteFile(db_, std::string(4096, '\x5A'));
    WriteFile(dir_ / "work" / "in.txt", "new,,,entry");
    const auto before = Snapshot(dir_.path());
    // All three commands must report the damage with `kExitDatabase` and print nothing on standard
    // output.
    for (const QStringList& command : {QStringList{"--lookup", "txt"}, QStringList{"--export"},
                                       QStringList{"--import", "in.txt"}}) {
        const Outcome run = Program(QStringList{"--database", dbArg_} + command);
        EXPECT_EQ(run.status, kExitDatabase) << command.join(' ').toStdString();
        EXPECT_NE(run.err.find("数据库文件已损坏"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // Not kept aside, not replaced: exactly the files there were.
        EXPECT_EQ(Snapshot(dir_.path()), before) << command.join(' ').toStdString();
    }
}

// Another program holds the database: a lookup that cannot read it says so;
// an import whose write cannot go in says that nothing changed.
TEST_F(CommandLineTest, ABusyDatabaseIsAnErrorAndNothingChanges) {
    Seed(db_, seeded_);
    WriteFile(dir_ / "work" / "in.txt", "new,,,entry");
    // The index is made first, so the import's only write is its merge.
    ASSERT_EQ(Program({"--database", dbArg_, "--lookup", "txt"}).status, 0);
    // `holder` is the test's own SQLite connection, standing in for another program.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &holder), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's reserved lock at once. Others may still read, but no second
    // writer can start, so only the import's write is refused.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Outcome imported = Program({"--database", dbArg_, "--import", "in.txt"});
    EXPECT_EQ(imported.status, kExitDatabase);
    // The message must say the database was left as it was before the import.
    EXPECT_NE(imported.err.find("数据库保持导入前的原样"), std::string::npos) << imported.err;

    // Committing releases the reserved lock before the exclusive case is set up.
    ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    // A connection in exclusive locking mode keeps everybody else out once
    // it has read.
    ASSERT_EQ(sqlite3_open(db_.c_str(), &holder), SQLITE_OK);
    // `sqlite3_exec` runs the three statements in order. The SELECT makes the connection actually
    // read, which is when exclusive locking mode takes the lock the comment above describes.
    ASSERT_EQ(sqlite3_exec(holder,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                           "SELECT count(*) FROM sqlite_master",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const Outcome lookup = Program({"--database", dbArg_, "--lookup", "txt"});
    EXPECT_EQ(lookup.status, kExitDatabase);
    // A locked database is reported with a message containing "锁定", not as damage.
    EXPECT_NE(lookup.err.find("锁定"), std::string::npos) << lookup.err;
    EXPECT_EQ(lookup.out, "");
    // In exclusive locking mode the lock outlives the commit, so closing the connection is what
    // frees the file.
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // After both refusals the three seeded records are unchanged.
    EXPECT_EQ(Read(db_), seeded_);
}

TEST_F(CommandLineTest, ExportThenImportCarriesTheRecordsToAnotherDatabase) {
    Records records = seeded_;
    // An empty extension with an empty annotation must survive the round trip, as must the
    // full-width punctuation in the next record.
    records.push_back({"", ""});
    records.push_back({"md", Gbk("带有“引号”和 emoji 以外的全角字符：，。")});
    // Each encoding exports from its own fresh database and imports into another, so nothing
    // carries between the two passes.
    for (const char* encoding : {"utf-8", "gbk"}) {
        const std::filesystem::path original = FreshDatabase();
        const std::filesystem::path copy = FreshDatabase();
        Seed(original, records);
        Seed(copy, {});
        const Outcome exported = Program(
            {"--database", Arg(original), "--export", "backup.txt", "--encoding", encoding});
        ASSERT_EQ(exported.status, 0) << exported.err;
        const Outcome imported =
            Program({"--database", Arg(copy), "--import", "backup.txt", "--encoding", encoding});
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(Read(copy), records) << encoding;
    }
}

// The commands share the database with a window that has it open, and take
// no part in handing over to it.
TEST_F(CommandLineTest, CommandsWorkWhileTheWindowRunsOnTheSameDatabase) {
    QProcess window;
    // `Environment(true)` adds `QT_QPA_PLATFORM=offscreen`, so the window can start with no
    // display. The commands below still run without it.
    window.setProcessEnvironment(Environment(true));
    window.start(QStringLiteral(KAVRUN_PROGRAM), {"--database", dbArg_});
    ASSERT_TRUE(window.waitForStarted());
    // The window creates the database it was given, as at the first start,
    // and then listens for later starts.
    QElapsedTimer waited;
    waited.start();
    // Polls every 50 ms for up to 20000 ms until the database exists and a socket appears in
    // dir_/run, the `XDG_RUNTIME_DIR` set by `Environment`. `QDir::System` is needed because
    // sockets are not regular files and are not listed otherwise.
    while (waited.elapsed() < 20000 &&
           (!std::filesystem::exists(db_) ||
            QDir(Arg(dir_ / "run")).entryList({"*.socket"}, QDir::System).isEmpty())) {
        QThread::msleep(50);
    }
    // Only the database is asserted. A missing socket after the wait does not fail the test here.
    ASSERT_TRUE(std::filesystem::exists(db_));

    WriteFile(dir_ / "work" / "in.txt", "txt,,,文本文件;;;log,,,日志");
    const Outcome imported = Program({"--database", dbArg_, "--import", "in.txt"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    // Both records count as imported and the total is 2, so the database the window created
    // started empty.
    EXPECT_EQ(imported.out, "导入完毕！共导入 2 条有效记录，当前库存全部记录有 2 条\n");
    // "LOG" finds the record imported as "log".
    const Outcome lookup = Program({"--database", dbArg_, "--lookup", "LOG"});
    EXPECT_EQ(lookup.status, 0) << lookup.err;
    EXPECT_EQ(lookup.out, "日志\n");
    const Outcome exported = Program({"--database", dbArg_, "--export"});
    // The export lists records in the order they were imported.
    EXPECT_EQ(exported.out, "txt,,,文本文件;;;log,,,日志");

    // The window must still be running. None of the commands closed it or handed over to it.
    EXPECT_EQ(window.state(), QProcess::Running);
    window.kill();
    window.waitForFinished();
}

// The toolkit's own options are the toolkit's: a command runs as without
// them, in any of the forms Qt reads.
TEST_F(CommandLineTest, TheToolkitsOptionsPassOverTheCommands) {
    Seed(db_, seeded_);
    // The style sheet sits in the working folder, so the relative "look.qss" below resolves.
    WriteFile(dir_ / "work" / "look.qss", "QLineEdit { color: red; }");
    const QStringList toolkitOptions[] = {
        {"-style", "Fusion"},
        {"--style", "Fusion"},
        {"-style=Fusion"},
        {"-stylesheet", "look.qss"},
        {"-stylesheet=look.qss"},
        {"-reverse"},
        {"-platform", "offscreen"},
        {"-qwindowtitle", "标题", "-qwindowgeometry", "300x200+10+10"},
        {"-display", ":99", "-name", "kavrun", "-widgetcount"},
    };
    // The plain lookup sets the output that every toolkit-option form must reproduce.
    const Outcome plain = Program({"--database", dbArg_, "--lookup", "DOC"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Each set of options is tried both before and after the command's own arguments. In both
    // places the toolkit takes them and the command's output must not change.
    for (const QStringList& options : toolkitOptions) {
        const Outcome before =
            Program(options + QStringList{"--database", dbArg_, "--lookup", "DOC"});
        EXPECT_EQ(before.status, 0) << options.join(' ').toStdString() << "\n" << before.err;
        EXPECT_EQ(before.out, plain.out) << options.join(' ').toStdString();
        const Outcome after =
            Program(QStringList{"--database", dbArg_, "--lookup", "DOC"} + options);
        EXPECT_EQ(after.status, 0) << options.join(' ').toStdString() << "\n" << after.err;
        EXPECT_EQ(after.out, plain.out) << options.join(' ').toStdString();
    }
}

// The window starts with the toolkit's options, which the toolkit applies:
// without a display in the environment, "-platform offscreen" alone lets it
// start.
TEST_F(CommandLineTest, TheWindowStartsWithTheToolkitsOptions) {
    WriteFile(dir_ / "work" / "look.qss", "QLineEdit { color: red; }");
    const QStringList toolkitOptions[] = {
        {"-platform", "offscreen", "-style", "Fusion"},
        {"-platform", "offscreen", "-reverse", "-stylesheet", "look.qss"},
        {"--platform", "offscreen", "-style=Fusion", "-qwindowtitle", "x"},
    };
    for (const QStringList& options : toolkitOptions) {
        const std::filesystem::path db = FreshDatabase();
        QProcess window;
        // `Environment(false)` sets no platform, so the "offscreen" in each option set is what
        // lets the window start.
        window.setProcessEnvironment(Environment(false));
        window.setWorkingDirectory(Arg(dir_ / "work"));
        window.start(QStringLiteral(KAVRUN_PROGRAM), options + QStringList{"--database", Arg(db)});
        ASSERT_TRUE(window.waitForStarted());
        // The window creates its database at its start, then waits for the user.
        QElapsedTimer waited;
        waited.start();
        // The wait also stops if the window exits early, so a crash fails at once instead of after
        // 20000 ms.
        while (waited.elapsed() < 20000 && window.state() == QProcess::Running &&
               !std::filesystem::exists(db.parent_path() / "澈岚.ENX")) {
            QThread::msleep(50);
        }
        EXPECT_TRUE(std::filesystem::exists(db.parent_path() / "澈岚.ENX"))
            << options.join(' ').toStdString();
        // The 200 ms pause catches a window that exits just after creating the file. Its standard
        // error is printed if it has stopped.
        QThread::msleep(200);
        EXPECT_EQ(window.state(), QProcess::Running) << options.join(' ').toStdString() << "\n"
                                                     << window.readAllStandardError().toStdString();
        window.kill();
        window.waitForFinished();
    }
}

// What the program makes of its command line where the effect is not seen
// from outside: the window's file and the database become absolute paths.
TEST(ParseCommandLine, TheWindowsFileAndTheDatabaseAreMadeAbsolute) {
    // The first element stands for the program name. Both relative paths are resolved against the
    // test process's current folder.
    const CommandLine line = ParseCommandLine({"kavrun", "--database", "here.edb", "sub/file.pdf"});
    EXPECT_EQ(line.command, Command::Window);
    EXPECT_EQ(line.file, QDir::current().absoluteFilePath("sub/file.pdf"));
    EXPECT_EQ(line.databasePath, QDir::current().absoluteFilePath("here.edb"));

    // "--" ends the options, so "-odd name.txt" is taken as the window's file.
    const CommandLine dashed = ParseCommandLine({"kavrun", "--", "-odd name.txt"});
    EXPECT_EQ(dashed.command, Command::Window);
    EXPECT_EQ(dashed.file, QDir::current().absoluteFilePath("-odd name.txt"));

    // Import defaults to automatic encoding and the auto policy. Export, below, defaults to UTF-8.
    const CommandLine import = ParseCommandLine({"kavrun", "--import", "in.txt"});
    EXPECT_EQ(import.encoding, TextEncoding::Auto);
    EXPECT_EQ(import.policy, DuplicatePolicy::Auto);
    EXPECT_EQ(ParseCommandLine({"kavrun", "--export"}).encoding, TextEncoding::Utf8);

    // After "--", an argument that looks like the toolkit's is a file.
    const CommandLine file = ParseCommandLine({"kavrun", "-style", "Fusion", "--", "-reverse"});
    EXPECT_EQ(file.command, Command::Window);
    EXPECT_EQ(file.file, QDir::current().absoluteFilePath("-reverse"));
}

}  // namespace
}  // namespace kavrun::testing
