#include "exchange/import_records.h"

#include <utility>

#include "exchange/duplicate_walk.h"
#include "exchange/exchange_text.h"
#include "platform/literal.h"

namespace kavrun {

namespace {

Text ManualQuestion(const Text& storedKey, const Text& importedAnnotation,
                    const Text& storedAnnotation) {
    return Gbk("将要导入的数据与已存在数据出现重复，扩展名是【") + storedKey +
           Gbk("】，请根据对该扩展名的注释信息进行审查\r\n（保留原数据点【是】，覆盖原数据点【否"
               "】，全部终止导入操作，点【取消】）：\r\n\r\n【将要导入的数据】：\r\n\r\n") +
           importedAnnotation + Gbk("\r\n\r\n【已存在的数据】：\r\n\r\n") + storedAnnotation;
}

// The merge of one import. The stored side is read once, as one snapshot:
// each record's id, lower-cased extension and annotation length. Marks are
// not written while the walk runs: they are gathered, and a completed walk
// writes them, the purge and the appends in one transaction. So a Cancel, or
// the program ending while a question is on screen, leaves the database as
// it was before the import, and no lock is held while the user reads.
class Merge {
  public:
    Merge(ImportContext& context, Text text)
        : context_(context),
          database_(context.database),
          text_(std::move(text)),
          entries_(ParseExchangeViews(text_)) {}

    // False when the user stopped the import.
    bool run() {
        database_.ReadSummaries([this](const RecordSummary& record) {
            storedKeys_.add(text::lower(record.extension));
            storedIds_.push_back(record.id);
            storedLengths_.push_back(record.annotationLength);
        });
        KeyList entryKeys;
        entryKeys.reserve(entries_.size(), entries_.size() * 8);
        for (const ImportEntryView& entry : entries_) {
            entryKeys.add(text::lower(entry.extension));
        }
        return WalkDuplicates(
            storedKeys_, entryKeys,
            [this](std::size_t record, std::size_t entry) { return decide(record, entry); },
            removed_);
    }

    // Writes the marks, the purge and the appends as one, then reports.
    void finish() {
        std::vector<NewRecord> additions;
        additions.reserve(entries_.size());
        for (std::size_t j = 0; j < entries_.size(); ++j) {
            if (!removed_[j]) {
                additions.push_back({entries_[j].extension, entries_[j].annotation});
            }
        }
        const bool written = database_.ApplyMerge(marks_, additions);
        database_.RebuildIndex();
        const long long added = written ? static_cast<long long>(additions.size()) : 0;
        context_.messages.show(MessageKind::Information,
                               Gbk("导入完毕！共导入 ") + text::numberToText(added) +
                                   Gbk(" 条有效记录，当前库存全部记录有 ") +
                                   text::numberToText(database_.RecordCount()) + Gbk(" 条"));
        if (!written) {
            context_.messages.show(
                MessageKind::Warning,
                Gbk("写入数据库失败，另有 ") +
                    text::numberToText(static_cast<long long>(additions.size() + marks_.size())) +
                    Gbk(" 次写入（添加或标记删除）未能完成，数据库保持导入前的原样！"));
        }
    }

  private:
    DuplicateAction decide(std::size_t record, std::size_t entry) {
        const ImportEntryView& imported = entries_[entry];
        switch (ReadDuplicatePolicy(context_.settings)) {
            case DuplicatePolicy::Keep:
                return DuplicateAction::RemoveEntry;
            case DuplicatePolicy::Overwrite:
                mark(record);
                return DuplicateAction::KeepEntry;
            case DuplicatePolicy::Auto:
                if (storedLengths_[record] >= text::length(imported.annotation)) {
                    return DuplicateAction::RemoveEntry;
                }
                mark(record);
                return DuplicateAction::KeepEntry;
            case DuplicatePolicy::Manual:
                break;
        }
        const Text stored =
            database_.ReadFieldOf(storedIds_[record], kAnnotationField).value_or(Text());
        database_.GoTo(static_cast<long long>(record) + 1);
        const MessageAnswer answer = context_.messages.show(
            MessageKind::YesNoCancel,
            ManualQuestion(Text(storedKeys_[record]), Text(imported.annotation), stored));
        if (answer == MessageAnswer::Yes) {
            return DuplicateAction::RemoveEntry;
        }
        if (answer == MessageAnswer::No) {
            mark(record);
            return DuplicateAction::KeepEntry;
        }
        return DuplicateAction::Stop;  // record `record` + 1 stays current
    }

    void mark(std::size_t record) { marks_.push_back(storedIds_[record]); }

    ImportContext& context_;
    ExtensionDatabase& database_;
    const Text text_;
    const std::vector<ImportEntryView> entries_;
    KeyList storedKeys_;
    std::vector<RecordId> storedIds_;
    std::vector<long long> storedLengths_;
    std::vector<RecordId> marks_;
    std::vector<bool> removed_;
};

}  // namespace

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

DuplicatePolicy ReadDuplicatePolicy(const ImportSettings& settings) {
    if (settings.isSelected(DuplicatePolicy::Keep)) {
        return DuplicatePolicy::Keep;
    }
    if (settings.isSelected(DuplicatePolicy::Overwrite)) {
        return DuplicatePolicy::Overwrite;
    }
    if (settings.isSelected(DuplicatePolicy::Auto)) {
        return DuplicatePolicy::Auto;
    }
    return DuplicatePolicy::Manual;
}

void ImportRecords(ImportContext& context) {
    if (!context.input.ask({}, ImportPrompt(), ImportCaption())) {
        return;
    }
    Merge merge(context, context.input.takeResult());
    if (merge.run()) {
        merge.finish();
    }
}

}  // namespace kavrun
