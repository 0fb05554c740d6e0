#include "editing/record_commands.h"

#include <functional>
#include <optional>

#include "editing/title_status.h"
#include "platform/literal.h"
#include "product/product_texts.h"

namespace kavrun {

namespace {

bool HasCurrentRecord(ExtensionDatabase& database) {
    return !database.IsBeforeFirst() && !database.IsAfterLast();
}

// "The same extension" is what the lookup finds by: the index key, with case
// and blanks folded. So the record the lookup shows is the one the commands
// act on.
bool CurrentExtensionIs(ExtensionDatabase& database, const Text& extension) {
    return NormaliseKey(database.ReadField(kExtensionField)) == NormaliseKey(extension);
}

// "prefix“E”成功！" or "prefix“E”失败！".
Text StatusText(const char* prefix, const Text& extension, bool succeeded) {
    return Gbk(prefix) + Gbk("“") + extension + Gbk(succeeded ? "”成功！" : "”失败！");
}

void ShowStatusAfterIndexUpdate(EditingContext& context, const Text& status) {
    ShowTitleStatus(status, context.window, context.clock, context.events,
                    [&context] { context.database.RebuildIndex(); });
}

void ShowAlreadyStored(EditingContext& context) {
    context.messages.show(MessageKind::Warning,
                          Gbk("数据库中已存在该扩展名！如果您只是想要修改注释信息，请点击修改！"));
}

// Writes as `write` does, holding the write lock, unless a record other
// than the current one (or any record, when `exceptCurrent` is false)
// already has the extension's key: then nothing is written, that record
// becomes current, so that Modify acts on it, and the result is empty. Two
// records with one key would leave one the lookup never shows, and another
// copy of the program may have added the key since the lookup.
std::optional<bool> WriteUnlessKeyTaken(ExtensionDatabase& database, const Text& extension,
                                        bool exceptCurrent, const std::function<bool()>& write) {
    if (!database.BeginBatch()) {
        return false;
    }
    const long long holder = database.NumberOfKey(extension, exceptCurrent);
    if (holder > 0) {
        database.EndBatch(true);  // nothing written; a rollback would drop what is known
        database.GoTo(holder);
        return std::nullopt;
    }
    const bool written = write();
    return database.EndBatch(written) && written;
}

}  // namespace

void AddRecord(EditingContext& context) {
    ExtensionDatabase& database = context.database;
    const Text extension = context.extensionBox.text();
    if (HasCurrentRecord(database) && CurrentExtensionIs(database, extension)) {
        ShowAlreadyStored(context);
        return;
    }
    const Text annotation = context.annotationBox.text();
    const std::optional<bool> added =
        WriteUnlessKeyTaken(database, extension, /*exceptCurrent=*/false,
                            [&] { return database.AppendRecord(extension, annotation); });
    if (!added) {
        ShowAlreadyStored(context);
        return;
    }
    ShowStatusAfterIndexUpdate(context, StatusText("添加新纪录", extension, *added));
}

void ModifyRecord(EditingContext& context) {
    ExtensionDatabase& database = context.database;
    if (!HasCurrentRecord(database)) {
        context.messages.show(MessageKind::Warning,
                              Gbk("尚未有当前记录可供修改，因为您暂未查询记录！"));
        return;
    }
    const Text extension = context.extensionBox.text();
    const bool sameKey = CurrentExtensionIs(database, extension);
    // No question about a rename that would be refused.
    if (!sameKey) {
        const long long holder = database.NumberOfKey(extension, /*exceptCurrent=*/true);
        if (holder > 0) {
            database.GoTo(holder);
            ShowAlreadyStored(context);
            return;
        }
    }
    const Text stored = database.ReadField(kExtensionField);
    if (text::lower(stored) != text::lower(extension)) {
        const Text question =
            Gbk("您将要将当前查询的扩展名【") + stored + Gbk("】修改成【") + extension +
            Gbk("】，请确定要这样做吗？（通常情况下只是修改注释信息而扩展名保持不变）");
        if (context.messages.show(MessageKind::OkCancel, question) != MessageAnswer::Ok) {
            return;
        }
    }
    // A re-spelling of the record's own key is no rename onto another record.
    const Text annotation = context.annotationBox.text();
    std::optional<bool> modified;
    if (sameKey) {
        modified = database.WriteBothFields(extension, annotation);
    } else {
        modified = WriteUnlessKeyTaken(database, extension, /*exceptCurrent=*/true, [&] {
            return database.WriteBothFields(extension, annotation);
        });
    }
    if (!modified) {
        ShowAlreadyStored(context);
        return;
    }
    ShowStatusAfterIndexUpdate(context, StatusText("修改当前纪录", extension, *modified));
}

void DeleteRecord(EditingContext& context) {
    ExtensionDatabase& database = context.database;
    if (!HasCurrentRecord(database)) {
        context.messages.show(MessageKind::Warning,
                              Gbk("尚未有当前记录可供删除，因为您暂未查询记录！"));
        return;
    }
    const Text extension = context.extensionBox.text();
    if (!CurrentExtensionIs(database, extension)) {
        context.messages.show(MessageKind::Warning, Gbk("该扩展名尚未入库，因此谈不上删除！"));
        return;
    }
    const bool marked = database.MarkDeleted();
    database.PurgeDeleted();  // whatever the mark gave
    ShowTitleStatus(StatusText("删除当前纪录", extension, marked), context.window, context.clock,
                    context.events, [&context, marked] {
                        if (marked) {
                            // Each is a change of its box: the lookup runs, then the
                            // title shows the annotation length; the annotation box
                            // is emptied last.
                            context.extensionBox.setText({});
                            context.annotationBox.setText({});
                        }
                    });
}

void ClearDatabase(EditingContext& context) {
    if (context.messages.show(
            MessageKind::OkCancel,
            Gbk("您当真要清空扩展名数据库的全部内容？此举很危险，请慎重选择！")) !=
        MessageAnswer::Ok) {
        return;
    }
    context.database.RemoveAll();
    context.database.RebuildIndex();
}

void ShowRecordCount(EditingContext& context) {
    context.messages.show(MessageKind::Information,
                          Gbk("您的当前数据库共有 ") +
                              text::numberToText(context.database.RecordCount()) +
                              Gbk(" 条扩展名数据！"));
}

}  // namespace kavrun
