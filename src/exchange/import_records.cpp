#include "exchange/import_records.h"

#include <optional>
#include <utility>

#include "exchange/duplicate_walk.h"
#include "exchange/exchange_text.h"
#include "platform/literal.h"

namespace kavrun {

namespace {

// Told before the questions are asked again, when another copy of the
// program changed the records while the user was answering.
const Text& RecordsChangedMessage() {
    static const Text message = Gbk("审查期间数据库中的记录已发生变化，请重新审查！");
    return message;
}

Text ManualQuestion(const Text& storedExtension, const Text& importedAnnotation,
                    const Text& storedAnnotation) {
    return Gbk("将要导入的数据与已存在数据出现重复，扩展名是【") + storedExtension +
           Gbk("】，请根据对该扩展名的注释信息进行审查\r\n（保留原数据点【是】，覆盖原数据点【否"
               "】，全部终止导入操作，点【取消】）：\r\n\r\n【将要导入的数据】：\r\n\r\n") +
           importedAnnotation + Gbk("\r\n\r\n【已存在的数据】：\r\n\r\n") + storedAnnotation;
}

// The merge of one import. The stored side is read as one snapshot: each
// record's id, key and annotation length, and the change stamp it was read
// at. Marks are not written while the walk runs: they are gathered, and a
// completed walk writes them, the purge and the appends in one transaction.
// So a Cancel, or the program ending while a question is on screen, leaves
// the database as it was before the import, and no lock is held while the
// user reads.
//
// Another copy of the program may change the records between the walk and
// the write. The write therefore checks, holding the write lock, that the
// stamp is still the one the walk read; when it moved, the decisions are
// dropped and the walk is done again. A walk that asks nothing is done again
// holding the lock, so it cannot be outrun twice; one that asks questions
// never holds the lock, and the user is told before being asked again.
class Merge {
  public:
    Merge(ImportContext& context, Text text)
        : context_(context),
          database_(context.database),
          text_(std::move(text)),
          entries_(ParseExchangeViews(text_)) {}

    // Walks and writes until the write meets the records the walk read, or
    // the user stops the import.
    void run() {
        bool locked = false;
        for (;;) {
            if (locked && !database_.BeginBatch()) {
                report(false);
                return;
            }
            const Walk walk = this->walk(locked);
            if (walk == Walk::Stopped) {
                if (locked) {
                    database_.EndBatch(false);
                }
                return;  // record of the question stays current
            }
            Written written = Written::Failed;
            if (walk == Walk::Done) {
                written = write();
            } else if (walk == Walk::Stale) {
                written = Written::Stale;
            }
            if (locked && !database_.EndBatch(written == Written::Yes) && written == Written::Yes) {
                written = Written::Failed;
            }
            if (walk == Walk::Unreadable || written != Written::Stale) {
                report(written == Written::Yes);
                return;
            }
            if (asked_) {
                context_.messages.show(MessageKind::Information, RecordsChangedMessage());
            }
            // Questions are never asked with the lock held.
            locked = !asked_ && ReadDuplicatePolicy(context_.settings) != DuplicatePolicy::Manual;
        }
    }

  private:
    enum class Walk { Done, Stopped, Stale, Unreadable };
    enum class Written { Yes, Stale, Failed };

    Walk walk(bool locked) {
        locked_ = locked;
        asked_ = false;
        stale_ = false;
        marks_.clear();
        additions_.clear();
        // The keys live only while the walk runs: the write needs its own
        // memory for the new records and their keys.
        KeyList storedKeys;
        KeyList entryKeys;
        entryKeys.reserve(entries_.size(), entries_.size() * 8);
        for (const ImportEntryView& entry : entries_) {
            entryKeys.add(NormaliseKey(entry.extension));
        }
        // A delete-marked record is gone for the user: it is no duplicate,
        // and the write purges it.
        const bool read = database_.ReadSummaries(
            [this, &storedKeys](const RecordSummary& record) {
                if (record.marked) {
                    return;
                }
                storedKeys.add(NormaliseKey(record.extension));
                storedIds_.push_back(record.id);
                storedNumbers_.push_back(record.number);
                storedLengths_.push_back(record.annotationLength);
            },
            &stamp_);
        if (!read) {
            return Walk::Unreadable;
        }
        const bool completed = WalkDuplicates(
            storedKeys, entryKeys,
            [this](std::size_t record, std::size_t entry) { return decide(record, entry); },
            removed_);
        storedIds_ = {};
        storedNumbers_ = {};
        storedLengths_ = {};
        if (completed) {
            return Walk::Done;
        }
        return stale_ ? Walk::Stale : Walk::Stopped;
    }

    // Writes the marks, the purge and the appends as one, holding the write
    // lock, unless the records moved since the walk read them.
    Written write() {
        additions_.clear();
        additions_.reserve(entries_.size());
        for (std::size_t j = 0; j < entries_.size(); ++j) {
            if (!removed_[j]) {
                additions_.push_back({entries_[j].extension, entries_[j].annotation});
            }
        }
        database_.ExpectStampAtNextMerge(stamp_);
        if (database_.ApplyMerge(marks_, additions_)) {
            return Written::Yes;
        }
        return database_.MergeFoundChanges() ? Written::Stale : Written::Failed;
    }

    void report(bool written) {
        database_.RebuildIndex();
        const long long added = written ? static_cast<long long>(additions_.size()) : 0;
        context_.messages.show(MessageKind::Information,
                               Gbk("导入完毕！共导入 ") + text::numberToText(added) +
                                   Gbk(" 条有效记录，当前库存全部记录有 ") +
                                   text::numberToText(database_.RecordCount()) + Gbk(" 条"));
        if (!written) {
            const std::size_t unwritten = additions_.empty() && marks_.empty()
                                              ? entries_.size()
                                              : additions_.size() + marks_.size();
            context_.messages.show(
                MessageKind::Warning,
                Gbk("写入数据库失败，另有 ") +
                    text::numberToText(static_cast<long long>(unwritten)) +
                    Gbk(" 次写入（添加或标记删除）未能完成，数据库保持导入前的原样！"));
        }
    }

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
        // No question on records that are no longer the ones walked, and
        // none while the write lock is held: the walk is done again.
        if (locked_ || database_.ChangeStamp() != std::optional<long long>(stamp_)) {
            stale_ = true;
            return DuplicateAction::Stop;
        }
        const RecordId id = storedIds_[record];
        const Text extension = database_.ReadFieldOf(id, kExtensionField).value_or(Text());
        const Text stored = database_.ReadFieldOf(id, kAnnotationField).value_or(Text());
        database_.GoTo(storedNumbers_[record]);
        asked_ = true;
        const MessageAnswer answer = context_.messages.show(
            MessageKind::YesNoCancel,
            ManualQuestion(text::lower(extension), Text(imported.annotation), stored));
        if (answer == MessageAnswer::Yes) {
            return DuplicateAction::RemoveEntry;
        }
        if (answer == MessageAnswer::No) {
            mark(record);
            return DuplicateAction::KeepEntry;
        }
        return DuplicateAction::Stop;  // the record of the question stays current
    }

    void mark(std::size_t record) { marks_.push_back(storedIds_[record]); }

    ImportContext& context_;
    ExtensionDatabase& database_;
    const Text text_;
    const std::vector<ImportEntryView> entries_;
    // While a walk runs: the walked records that can be duplicates, in
    // number order.
    std::vector<RecordId> storedIds_;
    std::vector<long long> storedNumbers_;
    std::vector<long long> storedLengths_;
    long long stamp_ = 0;
    bool locked_ = false;
    bool asked_ = false;
    bool stale_ = false;
    std::vector<RecordId> marks_;
    std::vector<bool> removed_;
    std::vector<NewRecord> additions_;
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
    merge.run();
}

}  // namespace kavrun
