/*
 * Opens the database for a command that runs without a window and turns each way that can fail
 * into one message on standard error. OpenForCommand always tries Open first. If that fails, it
 * reads LastProblem and, depending on the use's WhenMissing, returns Missing, reports the problem
 * and fails, or goes on to CreateDatabase. CreateDatabase may make the missing folders, and it
 * takes them away again if creating or opening the file fails. The index is attached only after
 * the file is open, and the database is closed again if that step fails.
 */
#include "cli/command_database.h"

#include <system_error>
#include <vector>

#include "cli/console_output.h"
#include "schema/extension_schema.h"

namespace kavrun {

namespace {

// Builds the message for one StoreProblem. Any problem not named in the switch gets the generic
// read/write error text.
QString ProblemText(StoreProblem problem, const std::filesystem::path& path) {
    const QString shown = ShownPath(path);
    switch (problem) {
        case StoreProblem::Missing:
            return QStringLiteral("数据库文件不存在：") + shown +
                   QStringLiteral(
                       "（--lookup 和 --export 不会新建数据库：请检查 --database 的路径，"
                       "或先用 --import 导入数据、启动一次本程序的窗口）");
        case StoreProblem::Damaged:
            return QStringLiteral("数据库文件已损坏，或不是本程序的数据库，未作任何改动：") +
                   shown + QStringLiteral("（启动窗口时会把它原样保留在旁边并新建一个空的数据库）");
        case StoreProblem::Busy:
            return QStringLiteral("数据库文件正被另一个程序锁定，未作任何改动，请稍后再试：") +
                   shown;
        case StoreProblem::NotWritable:
            return QStringLiteral(
                       "无法以写入方式打开数据库文件（该文件或其所在文件夹不可写），"
                       "未作任何改动：") +
                   shown;
        default:
            return QStringLiteral("无法打开数据库文件（读写出错），未作任何改动：") + shown;
    }
}

// The folders above `file` that do not exist yet, outermost first.
std::vector<std::filesystem::path> MissingFolders(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    // Walks up from the file's folder while each folder is missing. It stops at the first folder
    // that exists, at an empty path, or when exists reports an error. For /x/y/f.db with only /
    // present, the result is {/x, /x/y}.
    for (std::filesystem::path folder = file.parent_path();
         !folder.empty() && !std::filesystem::exists(folder, error) && !error;
         folder = folder.parent_path()) {
        missing.insert(missing.begin(), folder);
        // A root is its own parent, so this ends the walk when even the root does not exist.
        if (folder == folder.parent_path()) {
            break;
        }
    }
    return missing;
}

void RemoveFolders(const std::vector<std::filesystem::path>& made) {
    std::error_code error;
    // Goes innermost first, the reverse of MissingFolders' order, so each folder has already lost
    // the ones made inside it. Removal errors are ignored.
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
        std::filesystem::remove(*folder, error);  // only while empty
    }
}

// The window's first start: the file with the program's schema, then opened.
bool CreateDatabase(ExtensionDatabase& database, const std::filesystem::path& path,
                    bool mayCreateFolder) {
    std::vector<std::filesystem::path> made;
    if (mayCreateFolder) {
        // The list is taken before create_directories, so it names only the folders this call
        // makes.
        made = MissingFolders(path);
        std::error_code error;
        // A failure here is not checked: CreateIfMissing then fails, and the message below reports
        // it.
        std::filesystem::create_directories(path.parent_path(), error);
    }
    // Both steps must succeed. On either failure the folders made above are taken away, but any
    // folder that now holds a file stays.
    if (database.CreateIfMissing(path, ExtensionSchema()) && database.Open(path)) {
        return true;
    }
    RemoveFolders(made);
    ReportError(QStringLiteral("数据库文件不存在，也无法新建（所在文件夹不存在或不可写），"
                               "未作任何改动：") +
                ShownPath(path));
    return false;
}

}  // namespace

CommandDatabase OpenForCommand(ExtensionDatabase& database, const std::filesystem::path& path,
                               const CommandDatabaseUse& use) {
    CommandDatabase opened = CommandDatabase::Opened;
    // An existing file is opened as it is, whatever the use says about missing files.
    if (!database.Open(path)) {
        const StoreProblem problem = database.LastProblem();
        // ReadAsEmpty: the database stays closed and no message is written; the caller reads it as
        // empty.
        if (problem == StoreProblem::Missing && use.whenMissing == WhenMissing::ReadAsEmpty) {
            return CommandDatabase::Missing;
        }
        // Reports every problem other than Missing, and also Missing under Refuse.
        if (problem != StoreProblem::Missing || use.whenMissing != WhenMissing::Create) {
            ReportError(ProblemText(problem, path));
            return CommandDatabase::Failed;
        }
        if (!CreateDatabase(database, path, use.mayCreateFolder)) {
            return CommandDatabase::Failed;
        }
        // Tells the caller the file is new, so it can say so.
        opened = CommandDatabase::Created;
    }
    // The index is keyed on the schema's first field, ignoring case and spaces. It is attached to
    // new and existing files alike.
    if (use.withIndex &&
        !database.CreateIndex(IndexName(), IgnoreCase | IgnoreSpaces, ExtensionSchema()[0].name)) {
        const StoreProblem problem = database.LastProblem();
        // A lock keeps its own Busy message; any other index failure gets the index message.
        ReportError(problem == StoreProblem::Busy
                        ? ProblemText(problem, path)
                        : QStringLiteral("无法建立数据库的索引，未作任何改动：") + ShownPath(path));
        database.Close();
        return CommandDatabase::Failed;
    }
    return opened;
}

}  // namespace kavrun
