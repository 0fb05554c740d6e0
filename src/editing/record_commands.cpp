#include "editing/record_commands.h"

#include "editing/title_status.h"
#include "platform/literal.h"
#include "product/product_texts.h"

namespace kavrun {

namespace {

bool HasCurrentRecord(ExtensionDatabase& database) {
    return !database.IsBeforeFirst() && !database.IsAfterLast();
}

bool CurrentExtensionIs(ExtensionDatabase& database, const Text& extension) {
    return text::lower(database.ReadField(kExtensionField)) == text::lower(extension);
}

// "prefix“E”成功！" or "prefix“E”失败！".
Text StatusText(const char* prefix, const Text& extension, bool succeeded) {
    return Gbk(prefix) + Gbk("“") + extension + Gbk(succeeded ? "”成功！" : "”失败！");
}

void ShowStatusAfterIndexUpdate(EditingContext& context, const Text& status) {
    ShowTitleStatus(status, context.window, context.clock, context.events,
                    [&context] { context.database.RebuildIndex(); });
}

}  // namespace

void AddRecord(EditingContext& context) {
    ExtensionDatabase& database = context.database;
    const Text extension = context.extensionBox.text();
    if (HasCurrentRecord(database) && CurrentExtensionIs(database, extension)) {
        context.messages.show(
            MessageKind::Warning,
            Gbk("数据库中已存在该扩展名！如果您只是想要修改注释信息，请点击修改！"));
        return;
    }
    const bool added = database.AppendRecord(extension, context.annotationBox.text());
    ShowStatusAfterIndexUpdate(context, StatusText("添加新纪录", extension, added));
}

void ModifyRecord(EditingContext& context) {
    ExtensionDatabase& database = context.database;
    if (!HasCurrentRecord(database)) {
        context.messages.show(MessageKind::Warning,
                              Gbk("尚未有当前记录可供修改，因为您暂未查询记录！"));
        return;
    }
    const Text extension = context.extensionBox.text();
    const Text stored = database.ReadField(kExtensionField);
    if (text::lower(stored) != text::lower(extension)) {
        const Text question =
            Gbk("您将要将当前查询的扩展名【") + stored + Gbk("】修改成【") + extension +
            Gbk("】，请确定要这样做吗？（通常情况下只是修改注释信息而扩展名保持不变）");
        if (context.messages.show(MessageKind::OkCancel, question) != MessageAnswer::Ok) {
            return;
        }
    }
    const bool modified = database.WriteBothFields(extension, context.annotationBox.text());
    ShowStatusAfterIndexUpdate(context, StatusText("修改当前纪录", extension, modified));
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
