/*
 * Builds the import's user-facing texts as GBK-encoded Text. The fixed captions and messages are
 * built once, on their first call, and returned by reference. The question and the closing and
 * failure lines are assembled fresh on each call from a DuplicateQuestion or an ImportReport.
 */
#include "exchange/import_texts.h"

#include "platform/literal.h"

namespace kavrun {

const Text& ImportCaption() {
    static const Text caption = Gbk("导入扩展名数据");
    return caption;
}

const Text& ImportPrompt() {
    static const Text prompt = Gbk(
        "请输入将要导入到当前程序数据库的扩展名数据，该数据必须是经由本程序导出的特定格式才能正确识"
        "别！\r\n本程序导出时的可识别格式：扩展名和注释信息之间以三个半角逗号分隔【,,,"
        "】，每条记录之"
        "间以三个半角分号分隔【;;;"
        "】，这样的设计是出于【为了注释信息能够允许换行符的存在】这一目的。"
        "当然您也可以右击导入按钮以进行高级导入设置：");
    return prompt;
}

// The extension and then both annotations are joined into one question. Annotations may span
// several lines, so each one follows a blank line to stand apart from the labels.
Text DuplicateQuestionText(const DuplicateQuestion& question) {
    return Gbk("将要导入的数据与已存在数据出现重复，扩展名是【") + question.storedExtension +
           Gbk("】，请根据对该扩展名的注释信息进行审查\r\n（保留原数据点【是】，覆盖原数据点【否"
               "】，全部终止导入操作，点【取消】）：\r\n\r\n【将要导入的数据】：\r\n\r\n") +
           question.importedAnnotation + Gbk("\r\n\r\n【已存在的数据】：\r\n\r\n") +
           question.storedAnnotation;
}

const Text& RecordsChangedText() {
    static const Text message = Gbk("审查期间数据库中的记录已发生变化，请重新审查！");
    return message;
}

// The counts come straight from the report. Nothing here checks `stopped` or `written`, so the
// caller decides when this closing line fits.
Text ImportClosingText(const ImportReport& report) {
    return Gbk("导入完毕！共导入 ") + text::numberToText(report.added) +
           Gbk(" 条有效记录，当前库存全部记录有 ") + text::numberToText(report.recordCount) +
           Gbk(" 条");
}

Text ImportFailureText(const ImportReport& report) {
    if (report.written) {
        return {};
    }
    // Only the unwritten count is reported, because a failed write leaves the database as it was
    // before the import.
    return Gbk("写入数据库失败，另有 ") + text::numberToText(report.unwritten) +
           Gbk(" 次写入（添加或标记删除）未能完成，数据库保持导入前的原样！");
}

}  // namespace kavrun
