#include "window/main_window_start.h"

#include <QString>

#include <system_error>

#include "platform/gbk.h"
#include "platform/literal.h"
#include "product/product_texts.h"
#include "schema/extension_schema.h"

namespace kavrun {

namespace {

Text PathText(const std::filesystem::path& path) {
    return gbk::fromUnicode(QString::fromStdString(path.string()));
}

// The warning for a database that is fine but cannot be used now; nothing
// has been touched.
Text UnusableDatabaseWarning(StoreProblem problem, const std::filesystem::path& path) {
    switch (problem) {
        case StoreProblem::Busy:
            return Gbk("数据库文件正被另一个程序使用，请关闭该程序后再试。程序将结束！\r\n") +
                   PathText(path);
        case StoreProblem::NotWritable:
            return Gbk("无法以写入方式打开数据库文件（该文件或其所在文件夹不可写），"
                       "数据库未作任何改动。程序将结束！\r\n") +
                   PathText(path);
        default:
            return Gbk("无法打开数据库文件（读写出错），数据库未作任何改动。程序将结束！\r\n") +
                   PathText(path);
    }
}

// Opens the database. A missing file is created silently; a file that SQLite
// reports damaged, or that is not a database of ours, is kept aside with its
// journal files and named in a warning; a file that is busy or cannot be
// written is left as it is and the program ends.
bool OpenOrCreate(StartupContext& context) {
    ExtensionDatabase& database = context.database;
    const std::filesystem::path& path = context.databasePath;
    if (database.Open(path)) {
        return true;
    }
    const StoreProblem problem = database.LastProblem();
    std::filesystem::path keptAside;
    if (problem == StoreProblem::Damaged) {
        keptAside = KeptAsidePath(path, context.clock.timestamp());
        if (!KeepDatabaseFileAside(path, keptAside)) {
            // Never replace a file that could not be kept.
            context.messages.show(MessageKind::Warning, Gbk("数据库创建失败！程序将结束！"));
            return false;
        }
    } else if (problem != StoreProblem::Missing) {
        context.messages.show(MessageKind::Warning, UnusableDatabaseWarning(problem, path));
        return false;
    }
    if (!database.CreateIfMissing(path, ExtensionSchema())) {
        context.messages.show(MessageKind::Warning, Gbk("数据库创建失败！程序将结束！"));
        return false;
    }
    if (!database.Open(path)) {
        context.messages.show(MessageKind::Warning,
                              Gbk("数据库创建成功，但是打开失败！程序将结束！"));
        return false;
    }
    if (!keptAside.empty()) {
        context.messages.show(MessageKind::Warning,
                              Gbk("原数据库文件无法打开，已原样保留为：\r\n") +
                                  PathText(keptAside) + Gbk("\r\n并已新建一个空的数据库。"));
    }
    return true;
}

}  // namespace

std::filesystem::path KeptAsidePath(const std::filesystem::path& databasePath,
                                    const Text& timestamp) {
    std::filesystem::path kept = databasePath;
    kept += ".damaged-" + timestamp;
    return kept;
}

bool InitialiseMainWindow(StartupContext& context) {
    if (!OpenOrCreate(context)) {
        return false;
    }
    context.database.PurgeDeleted();
    if (!context.database.CreateIndex(IndexName(), IgnoreCase | IgnoreSpaces,
                                      ExtensionSchema()[0].name)) {
        const StoreProblem problem = context.database.LastProblem();
        context.messages.show(MessageKind::Warning,
                              problem == StoreProblem::Busy
                                  ? UnusableDatabaseWarning(problem, context.databasePath)
                                  : Gbk("创建索引失败！程序将结束"));
        return false;
    }
    context.annotationBox.setText(HelpText());
    if (context.putTrayIcon) {
        context.putTrayIcon();
    }
    return true;
}

}  // namespace kavrun
