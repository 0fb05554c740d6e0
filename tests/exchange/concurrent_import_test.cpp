// Another copy of the program changes the records while an import is
// between its walk and its write: the import must not write what it decided
// on the records as they were.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "exchange/import_records.h"
#include "platform/literal.h"
#include "store/store_fixture.h"
#include "support/child_process.h"
#include "support/fakes.h"
#include "support/shown_import.h"

namespace kavrun::testing {
namespace {

using Records = std::vector<std::pair<Text, Text>>;

// Reads records 1 through RecordCount as extension and annotation pairs, in record order.
Records AllRecords(ExtensionDatabase& db) {
    Records all;
    db.ReadRecords(1, db.RecordCount(),
                   [&all](long long, const Text& e, const Text& a) { all.emplace_back(e, a); });
    return all;
}

// The message an import shows at its end: how many records it added and how many the store now
// holds.
Text Done(long long added, long long count) {
    return Gbk("导入完毕！共导入 ") + std::to_string(added) +
           Gbk(" 条有效记录，当前库存全部记录有 ") + std::to_string(count) + Gbk(" 条");
}

// The notice a manual import shows, as information, when the records changed while its questions
// were up; the questions then start again.
const Text kChanged = Gbk("审查期间数据库中的记录已发生变化，请重新审查！");

// Lets another copy change the file just after the first walk read it.
class ChangedAfterTheFirstRead : public ExtensionDatabase {
  public:
    // Runs once, right after the first walk, so another copy's change falls between the import's
    // walk and its write.
    std::function<void()> afterFirstRead;
    // Counts walks, so a test can check that the import walked again exactly once.
    int reads = 0;

    bool ReadSummaries(const SummaryVisitor& visit, long long* stamp) override {
        // The real walk runs first, so the hook changes the file only after the walk has read it.
        const bool read = ExtensionDatabase::ReadSummaries(visit, stamp);
        if (++reads == 1 && afterFirstRead) {
            afterFirstRead();
        }
        return read;
    }
};

// other_ is a second connection to the same file that stands for another copy of the program, with
// the same index the importing copy builds.
class ConcurrentImportTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        StoreOptions quick;
        quick.busyTimeoutMs = 200;  // a lock held by the import would fail its changes
        other_ = std::make_unique<ExtensionDatabase>(quick);
        ASSERT_TRUE(other_->Open(path_));
        ASSERT_TRUE(
            other_->CreateIndex(kIndexName, IgnoreCase | IgnoreSpaces, kExtensionFieldName));
    }

    // The other copy's record with this extension becomes its current one.
    bool OtherGoesTo(const Text& extension) {
        return other_->GoTo(1) && other_->FindByIndex(extension);
    }

    std::unique_ptr<ExtensionDatabase> other_;
    ScriptedMessageBoxes messages_;
};

TEST_F(ConcurrentImportTest, AnUnattendedImportWalksAgainWhenTheRecordsChangedBeforeItsWrite) {
    struct Case {
        const char* what;
        DuplicatePolicy policy;
        Records stored;
        Text imported;
        std::function<bool()> change;
        Records expected;
        long long added;
    };
    // Each change lands after the first walk. In the first case the walk saw only doc; another
    // copy then adds t xt, txt's key once blanks are dropped, with a longer note, and the second
    // walk finds it, so Auto keeps that record and adds only new. In the third case the stored
    // note becomes shorter, so the imported one wins. In the last the renamed record no longer
    // holds txt, so txt is appended.
    const Case cases[] = {
        {"another copy adds a duplicate with a longer annotation",
         DuplicatePolicy::Auto,
         {{"doc", "d"}},
         "txt,,,mid;;;new,,,n",
         [this] { return other_->AppendRecord("t xt", "a much longer note"); },
         {{"doc", "d"}, {"t xt", "a much longer note"}, {"new", "n"}},
         1},
        {"another copy marks the duplicate (its purge failed)",
         DuplicatePolicy::Keep,
         {{"doc", "d"}, {"txt", "t"}},
         "TXT,,,imported",
         [this] { return OtherGoesTo("txt") && other_->MarkDeleted(); },
         {{"doc", "d"}, {"TXT", "imported"}},
         1},
        {"another copy shortens the stored annotation",
         DuplicatePolicy::Auto,
         {{"doc", "d"}, {"txt", "a long stored annotation"}},
         "txt,,,medium note",
         [this] { return OtherGoesTo("txt") && other_->WriteField(kAnnotationField, "x"); },
         {{"doc", "d"}, {"txt", "medium note"}},
         1},
        {"another copy renames the record the walk would replace",
         DuplicatePolicy::Overwrite,
         {{"doc", "d"}, {"txt", "t"}},
         "txt,,,imported",
         [this] { return OtherGoesTo("txt") && other_->WriteField(kExtensionField, "htm"); },
         {{"doc", "d"}, {"htm", "t"}, {"txt", "imported"}},
         1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(db_.RemoveAll());
        for (const auto& [extension, annotation] : c.stored) {
            ASSERT_TRUE(db_.AppendRecord(extension, annotation));
        }
        // db_ is closed so that only the importing copy and other_ hold the file during the
        // import; it is reopened at the end for the next case.
        db_.Close();
        ChangedAfterTheFirstRead importing;
        ASSERT_TRUE(importing.Open(path_));
        ASSERT_TRUE(
            importing.CreateIndex(kIndexName, IgnoreCase | IgnoreSpaces, kExtensionFieldName));
        bool changed = false;
        // changed records whether the other copy's change succeeded, so a failed change cannot
        // pass unnoticed.
        importing.afterFirstRead = [&] { changed = c.change(); };
        messages_.shown.clear();
        ImportShown(importing, c.imported, c.policy, messages_);
        EXPECT_TRUE(changed) << c.what;
        EXPECT_EQ(importing.reads, 2) << c.what;  // walked again, once
        EXPECT_EQ(AllRecords(importing), c.expected) << c.what;
        // Under Auto, Keep and Overwrite nothing is asked and the second walk is silent: the only
        // message is the final count.
        EXPECT_EQ(messages_.texts(), std::vector<Text>{Done(c.added, c.expected.size())})
            << c.what;  // nothing asked, nothing told
        importing.Close();
        ASSERT_TRUE(db_.Open(path_));
        ASSERT_TRUE(db_.CreateIndex(kIndexName, IgnoreCase | IgnoreSpaces, kExtensionFieldName));
    }
}

// The user answered questions about records that another copy has changed
// since: told so, and asked again; no lock is held while a question is up.
TEST_F(ConcurrentImportTest, AManualImportAsksAgainWhenTheRecordsChangedWhileAsking) {
    struct Case {
        const char* what;
        Text imported;
        std::vector<MessageAnswer> answers;
        std::vector<Text> questionsAbout;  // the stored annotation of each question, in order
        Records expected;
        long long added;
    };
    // Answers are used in order, and the Ok answers the change notice. In both cases the other
    // copy appends pdf during the first question; in the second case the change is found only at
    // the write, after which the single question is asked again and nothing is added.
    const Case cases[] = {
        {"the change is seen before the next question",
         "txt,,,1;;;xls,,,2",
         {MessageAnswer::No, MessageAnswer::Ok, MessageAnswer::Yes, MessageAnswer::No},
         {"note of txt", "note of txt", "note of xls"},
         {{"doc", "note of doc"}, {"txt", "note of txt"}, {"pdf", "p"}, {"xls", "2"}},
         1},
        {"the change is seen at the write",
         "txt,,,1",
         {MessageAnswer::No, MessageAnswer::Ok, MessageAnswer::Yes},
         {"note of txt", "note of txt"},
         {{"doc", "note of doc"}, {"txt", "note of txt"}, {"xls", "note of xls"}, {"pdf", "p"}},
         0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(db_.RemoveAll());
        Append({"doc", "txt", "xls"});
        messages_.shown.clear();
        messages_.answers.assign(c.answers.begin(), c.answers.end());
        bool appended = false;
        // Runs while each message is up; the other copy appends only once, so a single change is
        // seen.
        messages_.whileShown = [&] {
            if (!appended) {
                appended = other_->AppendRecord("pdf", "p");
            }
        };
        ImportShown(db_, c.imported, DuplicatePolicy::Manual, messages_);
        messages_.whileShown = nullptr;
        EXPECT_TRUE(appended) << c.what;  // the other copy was not locked out
        std::vector<Text> expectedTexts;
        // Builds the expected order: the first question, the change notice, the remaining
        // questions, then the final count.
        for (std::size_t q = 0; q < c.questionsAbout.size(); ++q) {
            expectedTexts.push_back(c.questionsAbout[q]);
            if (q == 0) {
                expectedTexts.push_back(kChanged);
            }
        }
        expectedTexts.push_back(Done(c.added, c.expected.size()));
        ASSERT_EQ(messages_.shown.size(), expectedTexts.size()) << c.what;
        for (std::size_t m = 0; m + 1 < expectedTexts.size(); ++m) {
            const Text& shown = messages_.shown[m].message;
            if (expectedTexts[m] == kChanged) {
                EXPECT_EQ(shown, kChanged) << c.what;
                EXPECT_EQ(messages_.shown[m].kind, MessageKind::Information);
            } else {
                EXPECT_EQ(messages_.shown[m].kind, MessageKind::YesNoCancel) << c.what;
                // Questions are matched only by their end, which is the stored annotation they are
                // about.
                EXPECT_EQ(shown.substr(shown.size() - expectedTexts[m].size()), expectedTexts[m])
                    << c.what << " message " << m;
            }
        }
        EXPECT_EQ(messages_.shown.back().message, expectedTexts.back()) << c.what;
        EXPECT_EQ(AllRecords(db_), c.expected) << c.what;
    }
}

// Two unattended imports of one text at once, each in its own process: the
// second to write walks again and finds the first one's records.
TEST_F(ConcurrentImportTest, TwoImportsAtOnceLeaveOneRecordPerExtension) {
    Text text;
    // Records joined as extension,,,annotation;;; as in the other imported texts, with 4000
    // distinct keys.
    for (int i = 0; i < 4000; ++i) {
        text += "e" + std::to_string(i) + ",,,note " + std::to_string(i) + ";;;";
    }
    // The parent's connections are closed so that it holds none while the children run; each child
    // opens its own.
    db_.Close();
    other_->Close();
    // From the second trial on every key is already stored, so both imports find only duplicates.
    for (int trial = 0; trial < 3; ++trial) {
        std::vector<pid_t> children;
        for (int copy = 0; copy < 2; ++copy) {
            children.push_back(StartChild([this, &text] {
                ExtensionDatabase db;
                if (!db.Open(path_) ||
                    !db.CreateIndex(kIndexName, IgnoreCase | IgnoreSpaces, kExtensionFieldName)) {
                    return 1;
                }
                ScriptedMessageBoxes messages;
                ImportShown(db, text, DuplicatePolicy::Auto, messages);
                // A child succeeds only if its sole message was the final count, so it neither
                // asked nor told of a change.
                return messages.shown.size() == 1 ? 0 : 2;
            }));
        }
        for (const pid_t child : children) {
            EXPECT_EQ(WaitForChild(child), 0);
        }
    }
    ASSERT_TRUE(db_.Open(path_));
    // 4000 after three trials of two imports each: no key was ever stored twice.
    EXPECT_EQ(db_.RecordCount(), 4000);
}

}  // namespace
}  // namespace kavrun::testing
