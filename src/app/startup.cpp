/*
 * Prepares the extension database before the main window is used. It opens the database, or
 * creates it with a two-field schema, first renaming an unreadable file aside under a timestamped
 * name. It then purges deleted records and builds the case- and space-insensitive index on the
 * extension field. Finally it fills the annotation box with help text and puts up the tray icon if
 * one is given.
 */
#include "app/startup.h"

#include <system_error>

#include "platform/gbk.h"
#include "platform/literal.h"
#include "platform/product_texts.h"

namespace kavrun {

namespace {

const Text& ExtensionFieldName() {
    // The name is built once and shared by the schema and the index, so the index always names the
    // schema's extension field.
    static const Text name = Gbk("扩展名");
    return name;
}

// Opens the database; a missing file is created silently, a file that is not
// a database of ours is renamed aside first and named in a warning.
bool OpenOrCreate(StartupContext& context) {
    ExtensionDatabase& database = context.database;
    const std::filesystem::path& path = context.databasePath;
    // A database that opens at once is used as it is, with no rename and no warning.
    if (database.Open(path)) {
        return true;
    }
    std::filesystem::path keptAside;
    std::error_code error;
    // If the existence check itself fails, it reads as missing, and a new database is created in
    // place.
    if (std::filesystem::exists(path, error)) {
        keptAside = KeptAsidePath(path, context.clock.timestamp());
        std::filesystem::rename(path, keptAside, error);
        if (error) {
            // Never replace a file that could not be kept.
            context.messages.show(MessageKind::Warning, Gbk("数据库创建失败！程序将结束！"));
            return false;
        }
    }
    // The file is created only after the old one was moved aside, or when none existed, so no
    // unreadable file is ever overwritten.
    if (!database.Create(path, ExtensionSchema())) {
        context.messages.show(MessageKind::Warning, Gbk("数据库创建失败！程序将结束！"));
        return false;
    }
    if (!database.Open(path)) {
        context.messages.show(MessageKind::Warning,
                              Gbk("数据库创建成功，但是打开失败！程序将结束！"));
        return false;
    }
    // A non-empty keptAside means a rename happened. The user is told where the old file now is,
    // only after the new database has opened.
    if (!keptAside.empty()) {
        const QString keptName = QString::fromStdString(keptAside.string());
        context.messages.show(MessageKind::Warning,
                              Gbk("原数据库文件无法打开，已原样保留为：\r\n") +
                                  gbk::fromUnicode(keptName) + Gbk("\r\n并已新建一个空的数据库。"));
    }
    return true;
}

}  // namespace

std::vector<FieldDescriptor> ExtensionSchema() {
    return {{ExtensionFieldName(), kFixedTextType, kExtensionWidth},
            {Gbk("注释"), kFixedTextType, kAnnotationWidth}};
}

const Text& IndexName() {
    static const Text name = Gbk("澈岚");
    return name;
}

std::filesystem::path KeptAsidePath(const std::filesystem::path& databasePath,
                                    const Text& timestamp) {
    std::filesystem::path kept = databasePath;
    // For example, "ext.db" with timestamp T becomes "ext.db.damaged-T" in the same folder.
    kept += ".damaged-" + timestamp;
    return kept;
}

bool InitialiseMainWindow(StartupContext& context) {
    if (!OpenOrCreate(context)) {
        return false;
    }
    context.database.PurgeDeleted();
    // If the index cannot be built, startup stops and the program ends.
    if (!context.database.CreateIndex(IndexName(), IgnoreCase | IgnoreSpaces,
                                      ExtensionFieldName())) {
        context.messages.show(MessageKind::Warning, Gbk("创建索引失败！程序将结束"));
        return false;
    }
    context.annotationBox.setText(HelpText());
    // The tray icon is optional; an empty callback skips it.
    if (context.putTrayIcon) {
        context.putTrayIcon();
    }
    return true;
}

}  // namespace kavrun
