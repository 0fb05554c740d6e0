/*
 * Copies every record to the clipboard in the chosen text form and restores the current record
 * number afterwards, leaving all questions and messages to the caller.
 */
#include "exchange/export_records.h"

#include "exchange/exchange_text.h"
#include "platform/literal.h"

namespace kavrun {

ExportEnd CopyRecordsToClipboard(ExtensionDatabase& database, ExportForm form,
                                 Clipboard& clipboard) {
    const long long remembered = database.RecordNumber();
    const Text text =
        form == ExportForm::Readable ? FormatReadableText(database) : FormatExchangeText(database);
    const bool placed = clipboard.setText(text);
    // Restored even when the clipboard refused the text, so the record the user was on stays
    // current.
    database.GoTo(remembered);
    return placed ? ExportEnd::Placed : ExportEnd::ClipboardRefused;
}

const Text& ExportFormQuestion() {
    static const Text question =
        Gbk("导出可读性好但不能再次导入的（是）还是可读性差但是允许再次导入的（否）？"
            "或者放弃本次操作（取消）？");
    return question;
}

Text ExportEndText(ExportEnd end) {
    return end == ExportEnd::Placed
               ? Gbk("记录已复制到剪辑板，您可以粘贴到任何地方或自行保存为文本文件！")
               : Gbk("记录未能复制到剪辑板，剪辑板可能正被其他程序占用，请稍后重试！");
}

}  // namespace kavrun
