// The command line never loses a file or a record: a full disk, a mistyped
// database, a device or a pipe as the target, an oversized, cut or changing
// file to import, memory that runs out, a text that is not an exchange text.
// Each runs the real program.

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "cli/command_line.h"
#include "cli/command_program.h"

namespace kavrun::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// In the program's process: files may not grow beyond `bytes`, and a write
// past that fails (EFBIG) instead of ending the process.
std::function<void()> FileSizeLimit(rlim_t bytes) {
    return [bytes] {
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
    };
}

// In the program's process: at most `bytes` of address space.
std::function<void()> MemoryLimit(rlim_t bytes) {
    return [bytes] {
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
    };
}

std::filesystem::file_type TypeOf(const std::filesystem::path& path) {
    return std::filesystem::symlink_status(path).type();
}

// A small file system of its own that fills up: only root may mount one.
class SmallFileSystem {
  public:
    SmallFileSystem(const std::filesystem::path& at, const char* size) : at_(at) {
        std::filesystem::create_directories(at_);
        const std::string options = std::string("size=") + size;
        mounted_ =
            ::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }
    // Takes every free byte.
    void Fill() const {
        std::ofstream filler(at_ / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }

  private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

// A small export (a few records, held in a write buffer until the end) and a
// large one, each from a database of its own.
struct ExportSize {
    const char* name;
    std::size_t fileSizeLimit;  // below the export's size
};
constexpr ExportSize kExportSizes[] = {{"small", 40}, {"large", 64 * 1024}};

class CommandSafetyTest : public CommandProgramTest {
  protected:
    // Records whose exchange text is about 150 KB.
    static void SeedMany(const std::filesystem::path& path) {
        Seed(path, {});
        std::vector<std::string> extensions;
        std::vector<NewRecord> records;
        const std::string annotation(90, 'a');
        for (int i = 0; i < 1500; ++i) {
            extensions.push_back("ext" + std::to_string(i));
        }
        for (const std::string& extension : extensions) {
            records.push_back({extension, annotation});
        }
        ExtensionDatabase database;
        ASSERT_TRUE(database.Open(path));
        ASSERT_TRUE(database.ApplyMerge({}, records));  // one transaction
    }

    // A database of its own whose export is of the given size: a few records
    // for a small export, many for a large one.
    std::filesystem::path DatabaseToExport(const ExportSize& size) {
        const std::filesystem::path db = FreshDatabase();
        if (size.fileSizeLimit < 1000) {
            Seed(db, seeded_);
        } else {
            SeedMany(db);
        }
        return db;
    }
};

const std::string kOldBackup = "txt,,,the last good backup;;;doc,,,kept byte for byte";

TEST_F(CommandSafetyTest, AnExportThatCannotBeWrittenLeavesTheOldFile) {
    const std::filesystem::path target = dir_ / "work" / "backup.txt";
    WriteFile(target, kOldBackup);
    ::chmod(target.c_str(), 0640);
    const auto before = Snapshot(dir_ / "work");
    for (const ExportSize& size : kExportSizes) {
        const std::filesystem::path db = DatabaseToExport(size);
        // Held open here, so the database's shared-memory file is there
        // already and the limit stops only the export's own writes.
        ExtensionDatabase holder;
        ASSERT_TRUE(holder.Open(db));
        ASSERT_GT(holder.RecordCount(), 0);
        for (const QStringList& options :
             {QStringList{}, QStringList{"--encoding", "gbk"}, QStringList{"--readable"}}) {
            const Outcome limited =
                Program(QStringList{"--database", Arg(db), "--export", "backup.txt"} + options,
                        FileSizeLimit(size.fileSizeLimit));
            EXPECT_EQ(limited.status, kExitFile) << size.name << "\n" << limited.err;
            EXPECT_NE(limited.err.find("无法写入文件：backup.txt（超过了允许的文件大小"),
                      std::string::npos)
                << limited.err;
            // The old bytes, nothing left beside them.
            EXPECT_EQ(Snapshot(dir_ / "work"), before) << size.name;
        }
    }
    // A write that succeeds keeps the file's permissions.
    const Outcome written = Program({"--database", dbArg_, "--export", "backup.txt"});
    ASSERT_EQ(written.status, kExitDatabase) << written.err;  // no such database
    Seed(db_, seeded_);
    ASSERT_EQ(Program({"--database", dbArg_, "--export", "backup.txt"}).status, 0);
    EXPECT_EQ(FileBytes(target), Utf8(Gbk("txt,,,文本文件;;;DOC,,,Word 文档\r\n第二行;;;中文,,,"
                                          "扩展名也可以是中文")));
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(CommandSafetyTest, AnExportToAFullDiskLeavesTheOldFile) {
    const SmallFileSystem disk(dir_ / "disk", "256k");
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a file system needs root";
    }
    const std::filesystem::path target = dir_ / "disk" / "backup.txt";
    WriteFile(target, kOldBackup);
    disk.Fill();
    const auto before = Snapshot(dir_ / "disk");
    for (const ExportSize& size : kExportSizes) {
        const std::filesystem::path db = DatabaseToExport(size);
        const Outcome run = Program({"--database", Arg(db), "--export", Arg(target)});
        EXPECT_EQ(run.status, kExitFile) << size.name << "\n" << run.err;
        EXPECT_NE(run.err.find("磁盘空间不足"), std::string::npos) << run.err;
        EXPECT_EQ(Snapshot(dir_ / "disk"), before) << size.name;
    }
}

// A mistyped --database is an error, never an empty export over a backup.
TEST_F(CommandSafetyTest, AnExportFromAMissingDatabaseTouchesNoFile) {
    WriteFile(dir_ / "work" / "backup.txt", kOldBackup);
    const auto before = Snapshot(dir_.path());
    for (const QStringList& target :
         {QStringList{"backup.txt"}, QStringList{"new.txt"}, QStringList{}}) {
        const Outcome run =
            Program(QStringList{"--database", Arg(dir_ / "typo.edb"), "--export"} + target);
        EXPECT_EQ(run.status, kExitDatabase) << target.join(' ').toStdString();
        EXPECT_NE(run.err.find("数据库文件不存在"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Snapshot(dir_.path()), before) << target.join(' ').toStdString();
    }
}

// What is not a regular file is written in place or refused, and stays what
// it was.
TEST_F(CommandSafetyTest, AnExportToADeviceOrAPipeNeverReplacesIt) {
    Seed(db_, {{"txt", "text"}});
    const std::filesystem::path work = dir_ / "work";
    ASSERT_EQ(::mkfifo((work / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(work / "folder");

    // Nobody reads the pipe: refused at once, never waited for.
    const Outcome unread = Program({"--database", dbArg_, "--export", "pipe"});
    EXPECT_EQ(unread.status, kExitFile) << unread.err;
    EXPECT_EQ(TypeOf(work / "pipe"), std::filesystem::file_type::fifo);

    // A reader gets the export through the pipe.
    const int reader = ::open((work / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Outcome piped = Program({"--database", dbArg_, "--export", "pipe"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    char received[64] = {};
    EXPECT_EQ(::read(reader, received, sizeof received), 10);
    EXPECT_EQ(std::string(received), "txt,,,text");
    ::close(reader);
    EXPECT_EQ(TypeOf(work / "pipe"), std::filesystem::file_type::fifo);

    const Outcome folder = Program({"--database", dbArg_, "--export", "folder"});
    EXPECT_EQ(folder.status, kExitFile);
    EXPECT_TRUE(std::filesystem::is_directory(work / "folder"));

    // The null and full devices: the test's own nodes where it may make them
    // (as root, a replaced /dev/null would break the machine), else /dev/null.
    const bool ownNodes = ::mknod((work / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                          ::mknod((work / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    const std::filesystem::path null =
        ownNodes ? work / "null" : std::filesystem::path("/dev/null");
    const Outcome toNull = Program({"--database", dbArg_, "--export", Arg(null)});
    EXPECT_EQ(toNull.status, 0) << toNull.err;
    EXPECT_EQ(TypeOf(null), std::filesystem::file_type::character);
    if (ownNodes) {
        const Outcome toFull = Program({"--database", dbArg_, "--export", "full"});
        EXPECT_EQ(toFull.status, kExitFile) << toFull.err;
        EXPECT_NE(toFull.err.find("磁盘空间不足"), std::string::npos) << toFull.err;
        EXPECT_EQ(TypeOf(work / "full"), std::filesystem::file_type::character);
    }
    // Nothing was left beside them.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected =
        ownNodes ? std::vector<std::string>{"folder", "full", "null", "pipe"}
                 : std::vector<std::string>{"folder", "pipe"};
    EXPECT_EQ(names, expected);
}

// A file to import that is too large, cut by a zero byte, not an exchange
// text, or changing while read: exit 4, a message, the database untouched.
TEST_F(CommandSafetyTest, AnImportFileThatCannotBeTakenWholeChangesNothing) {
    // The database in a folder of its own: the big files are not read back.
    const std::filesystem::path db = FreshDatabase();
    Seed(db, seeded_);
    // The index is made first, so a refused import has nothing to write.
    ASSERT_EQ(Program({"--database", Arg(db), "--lookup", "txt"}).status, 0);
    const std::filesystem::path work = dir_ / "work";
    ASSERT_TRUE(MakeSparseFile(work / "over the limit.txt", kImportFileSizeLimit + 1));
    ASSERT_TRUE(MakeSparseFile(work / "64 GB.txt", 64LL << 30));
    WriteFile(work / "zero byte.txt", std::string("new,,,entry\0;;;after,,,zero", 27));
    WriteFile(work / "prose.txt", "This is plain prose; it holds no separator at all.\n");
    const Outcome readable =
        Program({"--database", Arg(db), "--export", "readable.txt", "--readable"});
    ASSERT_EQ(readable.status, 0) << readable.err;
    struct Case {
        QString file;
        std::string says;
    };
    std::vector<Case> cases = {
        {"over the limit.txt", "超过 1 GB"},       {"64 GB.txt", "超过 1 GB"},
        {"zero byte.txt", "第 12 个字节是零字节"}, {"prose.txt", "不是交换形式"},
        {"readable.txt", "不是交换形式"},
    };
    // Files whose size is not what they hold: what a file that changes while
    // it is read looks like, every time.
    if (std::filesystem::exists("/proc/self/status")) {
        cases.push_back({"/proc/self/status", "读取期间文件发生了变化"});
    }
    if (std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled")) {
        cases.push_back({"/sys/kernel/mm/transparent_hugepage/enabled", "读取期间文件发生了变化"});
    }
    const auto before = Snapshot(db.parent_path());
    for (const Case& c : cases) {
        const Outcome run = Program({"--database", Arg(db), "--import", c.file});
        EXPECT_EQ(run.status, kExitFile) << c.file.toStdString() << "\n" << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.file.toStdString() << "\n"
                                                           << run.err;
        EXPECT_EQ(run.out, "") << c.file.toStdString();
        EXPECT_EQ(Snapshot(db.parent_path()), before) << c.file.toStdString();
    }
    EXPECT_EQ(Read(db), seeded_);
}

// Memory that runs out, while the file is read or while it is imported, is a
// message and exit 4, never an abort.
TEST_F(CommandSafetyTest, MemoryThatRunsOutIsAMessageNotACrash) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "the address sanitizer needs more address space than any limit leaves";
    }
    const std::filesystem::path db = FreshDatabase();
    Seed(db, seeded_);
    ASSERT_EQ(Program({"--database", Arg(db), "--lookup", "txt"}).status, 0);
    const std::filesystem::path work = dir_ / "work";
    ASSERT_TRUE(MakeSparseFile(work / "900 MB.txt", 900LL << 20));
    std::string many;
    for (int i = 0; i < 5 << 20; ++i) {
        many += "a,,,b;;;";
    }
    WriteFile(work / "40 MB.txt", many);
    const auto before = Snapshot(db.parent_path());
    struct Case {
        QString file;
        rlim_t limit;
    };
    const Case cases[] = {{"900 MB.txt", 400u << 20}, {"40 MB.txt", 150u << 20}};
    for (const Case& c : cases) {
        const Outcome run =
            Program({"--database", Arg(db), "--import", c.file}, MemoryLimit(c.limit));
        EXPECT_EQ(run.status, kExitFile) << c.file.toStdString() << "\n" << run.err;
        EXPECT_NE(run.err.find("内存不足"), std::string::npos) << run.err;
        EXPECT_EQ(Snapshot(db.parent_path()), before) << c.file.toStdString();
    }
    EXPECT_EQ(Read(db), seeded_);
}

// A backup restored where the window never ran: --import creates the
// database as the window does at its first start, and --lookup finds it.
TEST_F(CommandSafetyTest, AnImportCreatesAMissingDatabaseAsTheWindowDoes) {
    WriteFile(dir_ / "work" / "backup.txt", Utf8(Gbk("txt,,,文本文件;;;log,,,日志")));
    const std::filesystem::path created = dir_ / "data" / "kavrun" / "澈岚扩展名查询.edb";
    ASSERT_FALSE(std::filesystem::exists(dir_ / "data"));
    const Outcome imported = Program({"--import", "backup.txt"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out,
              "导入完毕！共导入 2 条有效记录，当前库存全部记录有 2 条（数据库原来不存在，已新建：" +
                  created.string() + "）\n");
    EXPECT_TRUE(std::filesystem::exists(created.parent_path() / "澈岚.ENX"));
    const Outcome lookup = Program({"--lookup", "LOG"});
    EXPECT_EQ(lookup.status, 0) << lookup.err;
    EXPECT_EQ(lookup.out, "日志\n");
    const Outcome again = Program({"--import", "backup.txt", "--policy", "keep"});
    EXPECT_EQ(again.out, "导入完毕！共导入 0 条有效记录，当前库存全部记录有 2 条\n");

    // The same schema as a database the window creates.
    const std::filesystem::path windows = FreshDatabase();
    Seed(windows, {});
    const auto schema = [](const std::filesystem::path& path) {
        sqlite3* db = nullptr;
        std::vector<std::string> rows;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master ORDER BY name", -1,
                               &statement, nullptr);
            while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
                for (int column = 0; column < 3; ++column) {
                    const auto* text = sqlite3_column_text(statement, column);
                    rows.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
                }
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return rows;
    };
    EXPECT_FALSE(schema(windows).empty());
    EXPECT_EQ(schema(created), schema(windows));
}

// A database named in a folder that does not exist, or where nothing can be
// created: exit 3 and nothing made; a text that is refused creates nothing.
TEST_F(CommandSafetyTest, AnImportThatCannotCreateTheDatabaseMakesNothing) {
    WriteFile(dir_ / "work" / "backup.txt", "txt,,,text");
    WriteFile(dir_ / "work" / "prose.txt", "no separator");
    WriteFile(dir_ / "work" / "a file", "");
    const auto before = Snapshot(dir_.path());
    struct Case {
        QString database;
        QString file;
        int status;
    };
    const Case cases[] = {
        {Arg(dir_ / "no such folder" / "x.edb"), "backup.txt", kExitDatabase},
        {Arg(dir_ / "work" / "a file" / "x.edb"), "backup.txt", kExitDatabase},
        {"/proc/kavrun-test.edb", "backup.txt", kExitDatabase},
        {Arg(dir_ / "work" / "new.edb"), "prose.txt", kExitFile},
        {Arg(dir_ / "work" / "new.edb"), "missing.txt", kExitFile},
    };
    for (const Case& c : cases) {
        const Outcome run = Program({"--database", c.database, "--import", c.file});
        EXPECT_EQ(run.status, c.status) << c.database.toStdString() << "\n" << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Snapshot(dir_.path()), before) << c.database.toStdString();
    }
    // Nor the usual folder, for a text that is refused.
    const Outcome refused = Program({"--import", "prose.txt"});
    EXPECT_EQ(refused.status, kExitFile);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "data"));
}

}  // namespace
}  // namespace kavrun::testing
