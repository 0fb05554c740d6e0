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

// The merge's state: the stored records' keys, the entries, and the writes
// that failed.
class Merge {
  public:
    Merge(ImportContext& context, std::vector<ImportEntry> entries)
        : context_(context), database_(context.database), entries_(std::move(entries)) {}

    // False when the user stopped the import.
    bool run() {
        const long long count = database_.RecordCount();
        storedKeys_.reserve(static_cast<std::size_t>(count));
        database_.ReadRecords(1, count, [this](long long, const Text& extension, const Text&) {
            storedKeys_.push_back(text::lower(extension));
        });
        std::vector<Text> entryKeys;
        entryKeys.reserve(entries_.size());
        for (const ImportEntry& entry : entries_) {
            entryKeys.push_back(text::lower(entry.extension));
        }
        // Marks are grouped into one transaction, left only while a question
        // is up, so that a second copy of the program is not kept waiting.
        begin();
        const bool completed = WalkDuplicates(
            storedKeys_, entryKeys,
            [this](std::size_t record, std::size_t entry) { return decide(record, entry); },
            removed_);
        if (!completed) {
            commit();  // marks made so far stay
        }
        return completed;
    }

    // Appends the remaining entries and purges, in the merge's transaction.
    void finish() {
        long long added = 0;
        for (std::size_t j = 0; j < entries_.size(); ++j) {
            if (removed_[j]) {
                continue;
            }
            if (database_.AppendRecord(entries_[j].extension, entries_[j].annotation)) {
                ++added;
            } else {
                ++failedWrites_;
            }
        }
        database_.PurgeDeleted();
        if (!commit()) {
            failedWrites_ += added;
            added = 0;
        }
        database_.RebuildIndex();
        context_.messages.show(MessageKind::Information,
                               Gbk("导入完毕！共导入 ") + text::numberToText(added) +
                                   Gbk(" 条有效记录，当前库存全部记录有 ") +
                                   text::numberToText(database_.RecordCount()) + Gbk(" 条"));
        if (failedWrites_ > 0) {
            context_.messages.show(
                MessageKind::Warning,
                Gbk("另有 ") + text::numberToText(failedWrites_) +
                    Gbk(" 次写入数据库失败（添加或标记删除），相应数据未能导入！"));
        }
    }

  private:
    DuplicateAction decide(std::size_t record, std::size_t entry) {
        const long long number = static_cast<long long>(record) + 1;
        const ImportEntry& imported = entries_[entry];
        switch (ReadDuplicatePolicy(context_.settings)) {
            case DuplicatePolicy::Keep:
                return DuplicateAction::RemoveEntry;
            case DuplicatePolicy::Overwrite:
                mark(number);
                return DuplicateAction::KeepEntry;
            case DuplicatePolicy::Auto:
                if (text::length(storedAnnotation(number)) >= text::length(imported.annotation)) {
                    return DuplicateAction::RemoveEntry;
                }
                mark(number);
                return DuplicateAction::KeepEntry;
            case DuplicatePolicy::Manual:
                break;
        }
        const Text question =
            ManualQuestion(storedKeys_[record], imported.annotation, storedAnnotation(number));
        commit();
        database_.GoTo(number);
        const MessageAnswer answer = context_.messages.show(MessageKind::YesNoCancel, question);
        begin();
        if (answer == MessageAnswer::Yes) {
            return DuplicateAction::RemoveEntry;
        }
        if (answer == MessageAnswer::No) {
            mark(number);
            return DuplicateAction::KeepEntry;
        }
        return DuplicateAction::Stop;  // record `number` stays current
    }

    void begin() { batched_ = database_.BeginBatch(); }

    // Without a batch every change was committed on its own.
    bool commit() {
        const bool batched = std::exchange(batched_, false);
        const bool committed = !batched || database_.EndBatch(true);
        if (!committed) {
            failedWrites_ += marksInBatch_;  // rolled back with the batch
        }
        marksInBatch_ = 0;
        return committed;
    }

    void mark(long long number) {
        database_.GoTo(number);
        if (database_.MarkDeleted()) {
            ++marksInBatch_;
        } else {
            ++failedWrites_;
        }
    }

    // Field 2 of the record, read once for all its duplicates.
    const Text& storedAnnotation(long long number) {
        if (annotationOf_ != number) {
            database_.GoTo(number);
            annotation_ = database_.ReadField(kAnnotationField);
            annotationOf_ = number;
        }
        return annotation_;
    }

    ImportContext& context_;
    ExtensionDatabase& database_;
    std::vector<ImportEntry> entries_;
    std::vector<Text> storedKeys_;
    std::vector<bool> removed_;
    long long failedWrites_ = 0;
    bool batched_ = false;
    long long marksInBatch_ = 0;
    long long annotationOf_ = 0;
    Text annotation_;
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
    Merge merge(context, ParseExchangeText(context.input.result()));
    if (merge.run()) {
        merge.finish();
    }
}

void ToggleImportSettings(ImportSettings& settings) {
    settings.setPanelShown(!settings.isPanelShown());
    settings.setCloseButtonDefault(settings.isPanelShown());
}

void CloseImportSettings(ImportSettings& settings) {
    settings.setPanelShown(false);
    settings.setCloseButtonDefault(false);
}

}  // namespace kavrun
