#pragma once

// The real program run as a script runs it: its own data and runtime folders,
// no display, a working folder of its own.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/gbk.h"
#include "platform/literal.h"
#include "schema/extension_schema.h"
#include "store/extension_database.h"
#include "support/real_program.h"
#include "support/temp_dir.h"

namespace kavrun::testing {

using Records = std::vector<std::pair<Text, Text>>;

inline std::string Utf8(const Text& gbkText) {
    return gbk::toUnicode(gbkText).toUtf8().toStdString();
}

inline std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The folder's entries and each file's bytes: "nothing was written".
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        files[entry.path().string()] = entry.is_regular_file() ? FileBytes(entry.path()) : "";
    }
    return files;
}

inline const char* const kPreface =
    "暂时未收录该扩展名。下面是系统注册表中关于该扩展名的描述：\r\n\r\n";

class CommandProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "run");
        std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(dir_ / "work");
    }

    QProcessEnvironment Environment(bool display) const {
        QProcessEnvironment environment = HeadlessEnvironment(dir_ / "data");
        environment.insert("XDG_RUNTIME_DIR", Arg(dir_ / "run"));
        if (display) {
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        }
        return environment;
    }

    // Runs the program without any display: a command that tried to open a
    // window would fail here.
    // `inChild` runs in the child before the program starts (to set limits).
    Outcome Program(const QStringList& arguments,
                    const std::function<void()>& inChild = nullptr) const {
        QProcess program;
        program.setProcessEnvironment(Environment(false));
        if (inChild) {
            program.setChildProcessModifier(inChild);
        }
        program.setWorkingDirectory(Arg(dir_ / "work"));
        return RunToEnd(program, arguments, 30000);
    }

    static QString Arg(const std::filesystem::path& path) {
        return QString::fromStdString(path.string());
    }

    // A database as the window creates it, with these records.
    static void Seed(const std::filesystem::path& path, const Records& records) {
        ExtensionDatabase database;
        ASSERT_TRUE(database.Create(path, ExtensionSchema()));
        ASSERT_TRUE(database.Open(path));
        for (const auto& [extension, annotation] : records) {
            ASSERT_TRUE(database.AppendRecord(extension, annotation));
        }
        database.Close();
    }

    // A database path in a folder of its own, so no file of an earlier case
    // (its index, its log) is beside it.
    std::filesystem::path FreshDatabase() {
        const std::filesystem::path folder = dir_ / ("db" + std::to_string(++databases_));
        std::filesystem::create_directories(folder);
        return folder / "x.edb";
    }

    static Records Read(const std::filesystem::path& path) {
        ExtensionDatabase database;
        Records records;
        if (!database.Open(path)) {
            ADD_FAILURE() << "cannot open " << path;
            return records;
        }
        database.ReadRecords(1, database.RecordCount(),
                             [&](long long, const Text& extension, const Text& annotation) {
                                 records.emplace_back(extension, annotation);
                             });
        return records;
    }

    TempDir dir_;
    int databases_ = 0;
    std::filesystem::path db_ = dir_ / "extensions.edb";
    QString dbArg_ = Arg(db_);
    const Records seeded_{{"txt", Gbk("文本文件")},
                          {"DOC", Gbk("Word 文档\r\n第二行")},
                          {Gbk("中文"), Gbk("扩展名也可以是中文")}};
};

}  // namespace kavrun::testing
