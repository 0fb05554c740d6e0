// What the text input dialog saves, it loads back; UTF-8 files with Chinese
// text still load as UTF-8.

#include <QStringDecoder>

#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "inputdlg/fake_dialog.h"
#include "inputdlg/input_dialog_handlers.h"
#include "platform/gbk.h"
#include "platform/literal.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace kavrun::testing {
namespace {

class SaveThenLoadTest : public DialogHandlersTest {
  protected:
    void SetUp() override {
        request_.visible = true;
        ApplyInputRequest(context_);
        files_.commonAnswer = (dir_ / "saved.txt").string();
    }
    // Saves the text through Save as, empties the input area, loads the file.
    Text SaveAndLoad(const Text& text) {
        view_.input = text;
        SaveInputAs(context_);
        view_.input = "(before loading)";
        LoadTextFileIntoInput(context_);
        return view_.input;
    }
    Text Load(const std::filesystem::path& path) {
        files_.commonAnswer = path.string();
        view_.input = "(before loading)";
        LoadTextFileIntoInput(context_);
        return view_.input;
    }
};

// Random texts of the characters the program holds, as its widgets give them.
class RandomTexts {
  public:
    explicit RandomTexts(std::uint32_t seed) : random_(seed) {
        for (char16_t c = 0x20; c < 0x7F; ++c) {
            ascii_.push_back(c);
        }
        // The GBK symbol rows: punctuation, full-width forms, kana, Greek, ...
        for (int lead = 0xA1; lead <= 0xA9; ++lead) {
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                const QString c =
                    gbk::toUnicode(Text{static_cast<char>(lead), static_cast<char>(trail)});
                if (c.size() == 1 && c[0].category() != QChar::Other_PrivateUse) {
                    symbols_.push_back(c[0].unicode());
                }
            }
        }
    }

    enum class Kind { Ascii, Chinese, Mixed };

    QString text(Kind kind, int length) {
        QString text;
        while (text.size() < length) {
            text += character(kind);
        }
        return text;
    }

  private:
    QString character(Kind kind) {
        const int pick = static_cast<int>(below(100));
        if (kind == Kind::Ascii || (kind == Kind::Mixed && pick < 35)) {
            return pick % 17 == 0 ? QStringLiteral("\r\n") : QString(QChar(draw(ascii_)));
        }
        if (pick < 80) {
            // Every one of them is in GBK.
            return QString(QChar(static_cast<char16_t>(0x4E00 + below(0x9FA6 - 0x4E00))));
        }
        if (pick < 95) {
            return QString(QChar(draw(symbols_)));
        }
        // Outside GBK: an emoji, a rare ideograph, a Hangul syllable.
        const char32_t firsts[] = {0x1F600, 0x20000, 0xAC00};
        const std::uint32_t counts[] = {80, 0xA6D0, 11172};
        const std::uint32_t which = below(3);
        const char32_t c = firsts[which] + below(counts[which]);
        return QString::fromUcs4(&c, 1);
    }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }
    char16_t draw(const std::vector<char16_t>& pool) {
        return pool[below(static_cast<std::uint32_t>(pool.size()))];
    }

    std::mt19937 random_;
    std::vector<char16_t> ascii_;
    std::vector<char16_t> symbols_;
};

bool IsValidUtf8(const Text& bytes) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !utf8.hasError();
}

// A double-byte character E080..F4BF: the only ones that let a GBK text pass
// for UTF-8 holding a character from U+0800 up.
bool HoldsUtf8LookAlike(const QString& text) {
    for (QChar c : text) {
        const Text bytes = gbk::fromUnicode(QString(c));
        if (bytes.size() == 2) {
            const auto lead = static_cast<unsigned char>(bytes[0]);
            const auto trail = static_cast<unsigned char>(bytes[1]);
            if (lead >= 0xE0 && lead <= 0xF4 && trail >= 0x80 && trail <= 0xBF) {
                return true;
            }
        }
    }
    return false;
}

// A folder in memory where the system has one (/dev/shm): every save waits
// until its bytes are on the disk, and the round trip saves thousands of times.
class MemoryFolder {
  public:
    MemoryFolder() {
        std::string pattern = "/dev/shm/kavrun-test-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~MemoryFolder() {
        std::error_code error;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, error);
        }
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

TEST_F(SaveThenLoadTest, ASavedTextLoadsBackAsItWas) {
    const MemoryFolder memory;
    if (!memory.path().empty()) {
        files_.commonAnswer = (memory.path() / "saved.txt").string();
    }
    RandomTexts random(20240611);
    struct Run {
        RandomTexts::Kind kind;
        int shortest, longest, count;
    };
    const Run runs[] = {
        {RandomTexts::Kind::Ascii, 1, 5, 200},       {RandomTexts::Kind::Chinese, 1, 5, 1500},
        {RandomTexts::Kind::Mixed, 1, 5, 1500},      {RandomTexts::Kind::Ascii, 200, 3000, 20},
        {RandomTexts::Kind::Chinese, 200, 3000, 40}, {RandomTexts::Kind::Mixed, 200, 3000, 40},
    };
    std::mt19937 lengths(7);
    int changed = 0;
    for (const Run& run : runs) {
        for (int i = 0; i < run.count; ++i) {
            const int length =
                run.shortest + static_cast<int>(lengths() % (run.longest - run.shortest + 1));
            const QString text = random.text(run.kind, length);
            const Text saved = gbk::fromUnicode(text);
            const Text loaded = SaveAndLoad(saved);
            if (loaded == saved) {
                continue;
            }
            // The one way a save can come back otherwise (see DecodeLoadedText).
            ++changed;
            EXPECT_TRUE(HoldsUtf8LookAlike(text) && IsValidUtf8(saved))
                << "saved " << text.toStdString() << ", loaded "
                << gbk::toUnicode(loaded).toStdString();
        }
    }
    EXPECT_EQ(messages_.texts(), std::vector<Text>(messages_.shown.size(), Gbk("写出成功！")));
    RecordProperty("changed", changed);
}

std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

const std::string kOldText = "txt,,,the text saved before";

// A save that cannot be written whole (a file-size limit stops it part of the
// way: the small text in the write buffer, the large one at once) says so
// and leaves the old file byte for byte, with nothing beside it.
TEST_F(SaveThenLoadTest, ASaveThatCannotBeWrittenLeavesTheOldFile) {
    std::ofstream(dir_ / "saved.txt", std::ios::binary) << kOldText;
    struct Case {
        Text text;
        rlim_t limit;
    };
    const Case cases[] = {{Text(100, 'a'), 40}, {Text(200000, 'b'), 64 * 1024}};
    for (const Case& c : cases) {
        const int outcome = RunInChild([&] {
            const rlimit limit{c.limit, c.limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
            view_.input = c.text;
            SaveInputAs(context_);
            return messages_.texts() == std::vector<Text>{Gbk("写出失败！")} ? 0 : 1;
        });
        EXPECT_EQ(outcome, 0) << c.text.size();
        EXPECT_EQ(FileBytes(dir_ / "saved.txt"), kOldText) << c.text.size();
        EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"saved.txt"});
    }
}

TEST_F(SaveThenLoadTest, ASaveToAFullDiskLeavesTheOldFile) {
    const std::filesystem::path disk = dir_ / "disk";
    std::filesystem::create_directory(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=128k") != 0) {
        GTEST_SKIP() << "mounting a file system needs root";
    }
    std::ofstream(disk / "saved.txt", std::ios::binary) << kOldText;
    {
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    files_.commonAnswer = (disk / "saved.txt").string();
    for (const Text& text : {Text(100, 'a'), Text(200000, 'b')}) {
        messages_.shown.clear();
        view_.input = text;
        SaveInputAs(context_);
        EXPECT_EQ(messages_.texts(), std::vector<Text>{Gbk("写出失败！")}) << text.size();
        EXPECT_EQ(FileBytes(disk / "saved.txt"), kOldText) << text.size();
        EXPECT_EQ(Names(disk), (std::vector<std::string>{"filler", "saved.txt"}));
    }
    ::umount2(disk.c_str(), MNT_DETACH);
}

TEST_F(SaveThenLoadTest, Utf8FilesWithChineseTextLoadAsUtf8) {
    const std::filesystem::path fixtures = KAVRUN_INPUTDLG_FIXTURES;
    struct Case {
        const char* file;
        const char* text;  // in UTF-8
    };
    const Case cases[] = {
        {"utf8_short.txt", "你好\n"},
        {"utf8_with_mark.txt", "说明：带字节顺序标记的文件\r\n"},
        {"utf8_exchange.txt",
         "txt,,,纯文本文件，任何文本编辑器都能打开。;;;pdf,,,便携式文档格式（PDF），\n"
         "由 Adobe 公司提出；阅读器很多。;;;7z,,,7-Zip 压缩包 📦;;;mp3,,,“MPEG-1 "
         "音频第三层”的声音文件;;;\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Load(fixtures / c.file), gbk::fromUnicode(QString::fromUtf8(c.text))) << c.file;
    }
    EXPECT_TRUE(messages_.shown.empty());
}

}  // namespace
}  // namespace kavrun::testing
