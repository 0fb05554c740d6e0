/*
 * Tests the import at two levels: ImportShown with scripted message boxes against a StoreTest
 * database, and RunImport with a scripted DuplicateReviewer that returns an ImportReport.
 * ImportRecordsTest keeps the chosen policy, the text and the boxes, and its Import helper passes
 * them to ImportShown. Table cases reset the store with RemoveAll and clear the boxes between
 * runs. MergeWriteFails subclasses the store so that the merge write fails, showing that nothing
 * changes and that the failure is reported. The last two tests hold WalkDuplicates, through
 * GroupedWalk, against NestedWalk visit by visit.
 */
#include "exchange/import_records.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <algorithm>
#include <deque>
#include <functional>
#include <random>

#include "exchange/duplicate_walk.h"
#include "platform/literal.h"
#include "store/store_fixture.h"
#include "support/child_process.h"
#include "support/fakes.h"
#include "support/nested_walk.h"
#include "support/shown_import.h"

namespace kavrun::testing {
namespace {

// The policy the user chose, and the text the user gave.
struct ImportChoice {
    DuplicatePolicy selected = DuplicatePolicy::Auto;
};

struct ImportInput {
    Text text;
};

Text Done(long long added, long long count) {
    return Gbk("导入完毕！共导入 ") + std::to_string(added) +
           Gbk(" 条有效记录，当前库存全部记录有 ") + std::to_string(count) + Gbk(" 条");
}

class ImportRecordsTest : public StoreTest {
  protected:
    // Sets input_ and runs ImportShown with the current policy. messages_ keeps accumulating
    // across calls unless a test clears shown.
    void Import(const Text& text) {
        input_.text = text;
        ImportShown(db_, input_.text, settings_.selected, messages_);
    }

    ImportChoice settings_;
    ImportInput input_;
    ScriptedMessageBoxes messages_;
};

// "b" is marked and the empty text imports nothing, yet the closing box counts 1 record, so the
// purge ran; the cursor ends on record 1.
TEST_F(ImportRecordsTest, EmptyTextStillPurgesAndReports) {
    Append({"a", "b"});
    db_.MarkDeleted();
    Import("");
    EXPECT_EQ(messages_.texts(), std::vector<Text>{Done(0, 1)});
    EXPECT_EQ(db_.RecordNumber(), 1);
}

TEST_F(ImportRecordsTest, EachPolicyOnOneDuplicate) {
    struct Case {
        DuplicatePolicy policy;
        Text importedAnnotation;
        std::vector<MessageAnswer> answers;
        std::vector<std::pair<Text, Text>> records;
        long long added;
    };
    // The stored annotation has 10 bytes. Auto replaces only when the imported annotation is
    // longer: 12 bytes replaces, while 10 bytes and "short"'s 5 keep the stored record.
    const Text stored(10, 's');
    const Text longer(12, 'i');
    const Text equal(10, 'i');
    const std::vector<std::pair<Text, Text>> kept = {{"a", "note of a"}, {"txt", stored}};
    // A replacement drops the stored "txt" and appends the entry in its own spelling, "TXT", after
    // "a".
    const std::vector<std::pair<Text, Text>> replaced = {{"a", "note of a"}, {"TXT", longer}};
    const Case cases[] = {
        {DuplicatePolicy::Keep, longer, {}, kept, 0},
        {DuplicatePolicy::Overwrite, longer, {}, replaced, 1},
        {DuplicatePolicy::Auto, longer, {}, replaced, 1},
        {DuplicatePolicy::Auto, equal, {}, kept, 0},
        {DuplicatePolicy::Auto, "short", {}, kept, 0},
        {DuplicatePolicy::Manual, longer, {MessageAnswer::Yes}, kept, 0},
        {DuplicatePolicy::Manual, longer, {MessageAnswer::No}, replaced, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(db_.RemoveAll());
        ASSERT_TRUE(db_.AppendRecord("a", "note of a"));
        ASSERT_TRUE(db_.AppendRecord("txt", stored));
        messages_.shown.clear();
        messages_.answers.assign(c.answers.begin(), c.answers.end());
        settings_.selected = c.policy;
        // "TXT" and "txt" meet as one key, so each case has exactly one duplicate. Under Manual,
        // Yes keeps the stored record and No replaces it.
        Import("TXT,,," + c.importedAnnotation);
        EXPECT_EQ(AllRecords(db_), c.records) << static_cast<int>(c.policy) << c.importedAnnotation;
        // Whatever the policy, the store ends with two records; added is 1 only when the entry
        // replaced the stored one.
        EXPECT_EQ(messages_.shown.back().message, Done(c.added, 2));
        EXPECT_EQ(db_.RecordNumber(), 1);
    }
}

// A Manual duplicate raises a YesNoCancel box that names the extension and shows the imported
// annotation above the stored one.
TEST_F(ImportRecordsTest, ManualQuestionIsBuiltFromBothSides) {
    ASSERT_TRUE(db_.AppendRecord("TXT", "stored text"));
    settings_.selected = DuplicatePolicy::Manual;
    messages_.answers = {MessageAnswer::Yes};
    Import("txt,,,imported text");
    EXPECT_EQ(messages_.shown[0].kind, MessageKind::YesNoCancel);
    EXPECT_EQ(
        messages_.shown[0].message,
        Gbk("将要导入的数据与已存在数据出现重复，扩展名是【txt】，请根据对该扩展名的注释信息进行"
            "审查\r\n（保留原数据点【是】，覆盖原数据点【否】，全部终止导入操作，点【取消】）："
            "\r\n\r\n【将要导入的数据】：\r\n\r\nimported text\r\n\r\n【已存在的数据】：\r\n\r\n"
            "stored text"));
}

// Cancel stops the whole import, and nothing of it is kept: marks made by
// earlier answers of the same import are dropped with it.
TEST_F(ImportRecordsTest, ManualCancelLeavesTheDatabaseAsItWas) {
    struct Case {
        std::vector<MessageAnswer> answers;
        long long questionRecord;
    };
    // Stored doc, xls and txt sit at positions 1 to 3. The walk goes through stored records in
    // order, so the questions fall on doc, xls and txt in turn. The cursor stays on the record of
    // the cancelled question.
    const Case cases[] = {
        {{MessageAnswer::Cancel}, 1},
        {{MessageAnswer::No, MessageAnswer::Cancel}, 2},
        {{MessageAnswer::No, MessageAnswer::No, MessageAnswer::Cancel}, 3},
        {{MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Cancel}, 3},
    };
    const std::vector<std::pair<Text, Text>> before = {
        {"doc", "note of doc"}, {"xls", "note of xls"}, {"txt", "note of txt"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(db_.RemoveAll());
        Append({"doc", "xls", "txt"});
        settings_.selected = DuplicatePolicy::Manual;
        messages_.shown.clear();
        messages_.answers.assign(c.answers.begin(), c.answers.end());
        Import("txt,,,1;;;xls,,,2;;;doc,,,3;;;new,,,4");
        EXPECT_EQ(messages_.shown.size(), c.answers.size());  // no closing message
        EXPECT_EQ(db_.RecordNumber(), c.questionRecord);      // the record of the question
        ASSERT_TRUE(db_.PurgeDeleted());                      // as the next start would
        EXPECT_EQ(AllRecords(db_), before) << c.answers.size();
    }
}

// No on "aa" asks to replace it, then Cancel comes on "bb". After closing and the start-up
// sequence with its purge, both original annotations remain, so the replacement's mark did not
// persist.
TEST_F(ImportRecordsTest, ManualCancelAfterAnOverwriteKeepsBothRecordsAcrossARestart) {
    ASSERT_TRUE(db_.AppendRecord("aa", Gbk("原注释A")));
    ASSERT_TRUE(db_.AppendRecord("bb", Gbk("原注释B")));
    settings_.selected = DuplicatePolicy::Manual;
    messages_.answers = {MessageAnswer::No, MessageAnswer::Cancel};
    Import("aa,,," + Gbk("新A") + ";;;bb,,," + Gbk("新B"));
    db_.Close();
    ExtensionDatabase restarted;
    ASSERT_TRUE(restarted.Open(path_));
    ASSERT_TRUE(restarted.PurgeDeleted());
    ASSERT_TRUE(restarted.CreateIndex(kIndexName, 3, kExtensionFieldName));
    EXPECT_EQ(restarted.RecordCount(), 2);
    ASSERT_TRUE(restarted.FindByIndex("aa"));
    EXPECT_EQ(restarted.ReadField(kAnnotationField), Gbk("原注释A"));
    restarted.GoTo(1);
    ASSERT_TRUE(restarted.FindByIndex("bb"));
    EXPECT_EQ(restarted.ReadField(kAnnotationField), Gbk("原注释B"));
}

// The program is killed while a question is on screen, after an earlier
// answer asked to overwrite: the database is as it was before the import.
TEST_F(ImportRecordsTest, KilledDuringAQuestionLeavesTheDatabaseAsItWas) {
    Append({"doc", "xls", "txt"});
    db_.Close();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child opens the store itself; the parent's handle was closed first.
    const pid_t child = StartChild([this, &ready] {
        ExtensionDatabase db;
        if (!db.Open(path_) || !db.CreateIndex(kIndexName, 3, kExtensionFieldName)) {
            return 1;
        }
        // Overwrite the first duplicate; at the second question, tell the
        // test and wait to be killed.
        class AnswerThenHang : public ScriptedMessageBoxes {
          public:
            explicit AnswerThenHang(int signal) : signal_(signal) {}
            // The first question, doc against "doc,,,2", is answered No without being recorded.
            // The second, txt against "txt,,,1", is recorded and reported through the pipe, and
            // then the process waits for the signal.
            MessageAnswer show(MessageKind kind, const Text& message) override {
                if (++questions_ == 1) {
                    return MessageAnswer::No;
                }
                ScriptedMessageBoxes::show(kind, message);
                [[maybe_unused]] const auto written = write(signal_, "q", 1);
                for (;;) {
                    pause();
                }
            }

          private:
            int signal_;
            int questions_ = 0;
        } messages(ready[1]);
        ImportShown(db, "txt,,,1;;;doc,,,2;;;new,,,3", DuplicatePolicy::Manual, messages);
        return 2;
    });
    char signal = 0;
    // Blocks until the child is at its second question, so the kill lands while the child waits
    // for an answer.
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    kill(child, SIGKILL);
    // WaitForChild gives -1 for a child killed by a signal.
    EXPECT_EQ(WaitForChild(child), -1);
    close(ready[0]);
    close(ready[1]);

    ExtensionDatabase restarted;
    ASSERT_TRUE(restarted.Open(path_));
    ASSERT_TRUE(restarted.PurgeDeleted());
    ASSERT_TRUE(restarted.CreateIndex(kIndexName, 3, kExtensionFieldName));
    std::vector<Text> extensions;
    // The range goes past the three records; the expected vector proves that only doc, xls and txt
    // remain, each with its original annotation, and that "new" was not added.
    restarted.ReadRecords(1, 99, [&extensions](long long, const Text& e, const Text& a) {
        extensions.push_back(e);
        EXPECT_EQ(a, "note of " + e);
    });
    EXPECT_EQ(extensions, (std::vector<Text>{"doc", "xls", "txt"}));
}

TEST_F(ImportRecordsTest, SeveralEntriesAgainstOneRecord) {
    struct Case {
        DuplicatePolicy policy;
        std::vector<Text> extensions;
    };
    // Stored annotation "note of txt" is 11 bytes.
    const Text text = "txt,,,short;;;TXT,,,a longer annotation;;;Txt,,,twelve bytes";
    // Entries are compared from the last: Txt (12 bytes), TXT (19) and txt (5), each against the
    // 11-byte stored annotation. Keep drops all three. Overwrite replaces the stored record and
    // appends all three. Auto appends only the two longer ones.
    const Case cases[] = {
        {DuplicatePolicy::Keep, {"txt"}},
        {DuplicatePolicy::Overwrite, {"txt", "TXT", "Txt"}},
        {DuplicatePolicy::Auto, {"TXT", "Txt"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(db_.RemoveAll());
        Append({"txt"});
        settings_.selected = c.policy;
        Import(text);
        std::vector<Text> extensions;
        for (const auto& record : AllRecords(db_)) {
            extensions.push_back(record.first);
        }
        EXPECT_EQ(extensions, c.extensions) << static_cast<int>(c.policy);
    }
    ASSERT_TRUE(db_.RemoveAll());
    Append({"txt"});
    settings_.selected = DuplicatePolicy::Manual;
    messages_.shown.clear();
    // Questions come Txt, TXT, txt. Yes drops Txt, No replaces the stored record with TXT, and Yes
    // drops txt. Each entry is asked against the one stored record, even after the No.
    messages_.answers = {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Yes};
    Import(text);
    EXPECT_EQ(messages_.shown.size(), 4u);  // one question per entry, then the closing box
    EXPECT_EQ(AllRecords(db_),
              (std::vector<std::pair<Text, Text>>{{"TXT", "a longer annotation"}}));
}

TEST_F(ImportRecordsTest, OneEntryAgainstSeveralRecords) {
    // The one entry meets both txt and TXT. Keep drops it, leaving three records; Overwrite then
    // removes both stored spellings and appends one txt after doc.
    Append({"txt", "doc", "TXT"});
    settings_.selected = DuplicatePolicy::Keep;
    Import("txt,,,new");
    EXPECT_EQ(db_.RecordCount(), 3);
    settings_.selected = DuplicatePolicy::Overwrite;
    Import("txt,,,new");
    EXPECT_EQ(AllRecords(db_),
              (std::vector<std::pair<Text, Text>>{{"doc", "note of doc"}, {"txt", "new"}}));
}

TEST_F(ImportRecordsTest, EntriesWithoutDuplicatesAreAllAppendedRepeatsIncluded) {
    Append({"doc"});
    // Repeated extensions among entries are not duplicates of each other, and ";;;;;;" ends with
    // an empty entry that is appended too: 3 added, 4 records.
    Import("new,,,1;;;new,,,2;;;;;;");
    EXPECT_EQ(AllRecords(db_), (std::vector<std::pair<Text, Text>>{
                                   {"doc", "note of doc"}, {"new", "1"}, {"new", "2"}, {"", ""}}));
    EXPECT_EQ(messages_.texts().back(), Done(3, 4));
}

// A record left delete-marked (a purge that failed, a copy killed between
// the mark and the purge) is gone for the user: no duplicate, so the
// imported entry is not dropped for it before the purge removes it.
TEST_F(ImportRecordsTest, ARecordMarkedBeforeTheImportIsNoDuplicate) {
    // MarkDeleted marks txt, the last appended. The Keep import still appends TXT, and the purge
    // then removes txt.
    Append({"doc", "txt"});
    ASSERT_TRUE(db_.MarkDeleted());
    settings_.selected = DuplicatePolicy::Keep;
    Import("TXT,,,imported");
    EXPECT_EQ(AllRecords(db_),
              (std::vector<std::pair<Text, Text>>{{"doc", "note of doc"}, {"TXT", "imported"}}));
    EXPECT_EQ(messages_.texts(), std::vector<Text>{Done(1, 2)});
}

// A store whose write of the merge fails, as on a full disk.
class MergeWriteFails : public ExtensionDatabase {
  public:
    // Refuses every merge, so nothing of an import reaches the file.
    bool ApplyMerge(std::span<const RecordId>, std::span<const NewRecord>) override {
        return false;
    }
};

TEST_F(ImportRecordsTest, AFailedWriteChangesNothingAndIsReported) {
    Append({"doc"});
    db_.Close();
    MergeWriteFails database;
    ASSERT_TRUE(database.Open(path_));
    settings_.selected = DuplicatePolicy::Overwrite;
    input_.text = "good,,,1;;;doc,,,2;;;fine,,,3";
    ImportShown(database, input_.text, settings_.selected, messages_);
    // The closing box comes first, with nothing added and the one record, then a Warning that
    // carries the count of writes left undone.
    ASSERT_EQ(messages_.shown.size(), 2u);
    EXPECT_EQ(messages_.shown[0].message, Done(0, 1));
    EXPECT_EQ(messages_.shown[1].kind, MessageKind::Warning);
    EXPECT_NE(messages_.shown[1].message.find(Gbk("另有 4 次写入")), Text::npos);
    EXPECT_EQ(database.RecordCount(), 1);
}

// The core alone: what it puts to its reviewer, and what its report says.
class ScriptedReviewer : public DuplicateReviewer {
  public:
    // Answers are taken from the front; a script must hold one answer for each question asked.
    std::deque<DuplicateAnswer> answers;
    std::vector<DuplicateQuestion> questions;
    int changesTold = 0;
    // Runs inside review before the answer is returned, so a test can change the store while a
    // question is open.
    std::function<void()> whileAsked;
    DuplicateAnswer review(const DuplicateQuestion& question) override {
        questions.push_back(question);
        if (whileAsked) {
            whileAsked();
        }
        const DuplicateAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Counts how often the import told the reviewer that the records had changed.
    void recordsChanged() override { ++changesTold; }
};

TEST_F(ImportRecordsTest, TheReportTellsWhatHappened) {
    using A = DuplicateAnswer;
    struct Case {
        const char* what;
        DuplicatePolicy policy;
        std::vector<A> answers;
        bool anotherCopyAddsWhileAsked;
        ImportReport expected;  // stopped, written, added, count, unwritten, questions, again
        int changesTold;
    };
    // Trace of "asked again": stored doc and txt meet entries "2" and "1". The other copy adds pdf
    // during the first question, and the reviewer is told once. Three questions are asked for two
    // duplicates, and only the new entry is added, which gives doc, txt, pdf and new: four
    // records.
    const Case cases[] = {
        {"keep", DuplicatePolicy::Keep, {}, false, {false, true, 1, 3, 0, 0, 0}, 0},
        {"overwrite", DuplicatePolicy::Overwrite, {}, false, {false, true, 3, 3, 0, 0, 0}, 0},
        {"yes, no",
         DuplicatePolicy::Manual,
         {A::KeepStored, A::ReplaceStored},
         false,
         {false, true, 2, 3, 0, 2, 0},
         0},
        {"no, stop",
         DuplicatePolicy::Manual,
         {A::ReplaceStored, A::StopImport},
         false,
         {true, false, 0, 0, 0, 2, 0},
         0},
        {"asked again",
         DuplicatePolicy::Manual,
         {A::ReplaceStored, A::KeepStored, A::KeepStored},
         true,
         {false, true, 1, 4, 0, 3, 1},
         1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(db_.RemoveAll());
        Append({"doc", "txt"});
        ExtensionDatabase other;
        ASSERT_TRUE(other.Open(path_));
        ScriptedReviewer reviewer;
        reviewer.answers.assign(c.answers.begin(), c.answers.end());
        // Starts true unless the case wants the other copy to add, so the hook appends "pdf" once
        // through the second handle and then does nothing.
        bool added = !c.anotherCopyAddsWhileAsked;
        reviewer.whileAsked = [&] {
            if (!added) {
                added = other.AppendRecord("pdf", "p");
            }
        };
        const ImportReport report =
            RunImport(db_, "txt,,,1;;;doc,,,2;;;new,,,3", c.policy, reviewer);
        EXPECT_TRUE(added) << c.what;
        EXPECT_EQ(report.stopped, c.expected.stopped) << c.what;
        EXPECT_EQ(report.written, c.expected.written) << c.what;
        EXPECT_EQ(report.added, c.expected.added) << c.what;
        if (!c.expected.stopped) {
            EXPECT_EQ(report.recordCount, c.expected.recordCount) << c.what;
            EXPECT_EQ(report.recordCount, db_.RecordCount()) << c.what;
        }
        EXPECT_EQ(report.unwritten, c.expected.unwritten) << c.what;
        EXPECT_EQ(report.questions, c.expected.questions) << c.what;
        EXPECT_EQ(report.askedAgain, c.expected.askedAgain) << c.what;
        EXPECT_EQ(reviewer.changesTold, c.changesTold) << c.what;
        EXPECT_EQ(reviewer.questions.size(), static_cast<std::size_t>(c.expected.questions));
        if (!reviewer.questions.empty()) {
            // Stored records in order, entries from the last: doc meets "2" first.
            EXPECT_EQ(reviewer.questions[0].storedExtension, "doc") << c.what;
            EXPECT_EQ(reviewer.questions[0].importedAnnotation, "2") << c.what;
            EXPECT_EQ(reviewer.questions[0].storedAnnotation, "note of doc") << c.what;
        }
    }
}

// A failed write: nothing changed, and the report counts what was left out.
TEST_F(ImportRecordsTest, TheReportOfAFailedWriteCountsTheWritesLeftOut) {
    Append({"doc"});
    db_.Close();
    MergeWriteFails database;
    ASSERT_TRUE(database.Open(path_));
    // Overwrite asks no questions, so no reviewer is needed.
    NoReviewer nobody;
    const ImportReport report =
        RunImport(database, "good,,,1;;;doc,,,2;;;fine,,,3", DuplicatePolicy::Overwrite, nobody);
    EXPECT_FALSE(report.stopped);
    EXPECT_FALSE(report.written);
    EXPECT_EQ(report.added, 0);
    EXPECT_EQ(report.unwritten, 4);  // three adds and one mark
    EXPECT_EQ(report.recordCount, 1);
    EXPECT_EQ(
        ImportFailureText(report),
        Gbk("写入数据库失败，另有 4 次写入（添加或标记删除）未能完成，数据库保持导入前的原样！"));
    // Even though the write failed, the closing text reports 0 added and the unchanged count of 1.
    EXPECT_EQ(ImportClosingText(report), Done(0, 1));
}

TEST_F(ImportRecordsTest, AnyBytesImportWithoutHarmToStoredRecords) {
    Append({"doc", "txt"});
    // Embedded NULs, runs of separators, lead bytes at the end and an over-long entry must all
    // import without touching the stored records.
    const Text inputs[] = {
        std::string("a\0b,,,c\0d;;;\0", 13),
        ";;;;;;;;;,,,,,,;;;",
        "\x81\xFF\x80,,,\xFE;;;\x81",
        Text(100, 'e') + ",,," + Text(700, 'n'),
    };
    settings_.selected = DuplicatePolicy::Keep;
    for (const Text& text : inputs) {
        Import(text);
    }
    db_.GoTo(1);
    EXPECT_TRUE(db_.FindByIndex("doc"));
    EXPECT_EQ(db_.ReadField(kAnnotationField), "note of doc");
    db_.GoTo(1);
    // The 100-byte extension is stored cut to 50 bytes and the 700-byte annotation cut to 512.
    ASSERT_TRUE(db_.FindByIndex(Text(50, 'e')));
    EXPECT_EQ(db_.ReadField(kAnnotationField), Text(512, 'n'));
}

// The visits of the grouped walk, to hold against the plain nested walk's.
std::vector<std::pair<std::size_t, std::size_t>> GroupedWalk(
    const std::vector<Text>& stored, const std::vector<Text>& entries,
    const std::function<DuplicateAction(std::size_t, std::size_t)>& decide) {
    // WalkDuplicates fills removed, but only the visits matter here. completed is expected true
    // because decide never returns anything that stops the walk.
    std::vector<std::pair<std::size_t, std::size_t>> visits;
    std::vector<bool> removed;
    const bool completed = WalkDuplicates(
        KeyList(stored), KeyList(entries),
        [&](std::size_t i, std::size_t j) {
            visits.emplace_back(i, j);
            return decide(i, j);
        },
        removed);
    EXPECT_TRUE(completed);
    return visits;
}

TEST(WalkDuplicates, VisitsInTheNestedWalksOrder) {
    // Appended rather than "k" + std::to_string(n): GCC 12 at -O3 reports a false
    // -Wrestrict for a literal plus a temporary string.
    const auto key = [](int n) {
        Text text = "k";
        text += std::to_string(n);
        return text;
    };
    std::vector<Text> stored;
    std::vector<Text> entries;
    // 7 and 9 are coprime, so stored keys cycle through k0 to k8. Entries cycle through k0 to k10,
    // so k9 and k10 are never stored.
    for (int i = 0; i < 60; ++i) {
        stored.push_back(key((i * 7) % 9));
    }
    for (int j = 0; j < 80; ++j) {
        entries.push_back(key((j * 5) % 11));
    }
    // Remove every third visited entry, keep the others.
    const auto decide = [](std::size_t i, std::size_t j) {
        // For i = 0 and j = 0 the sum is 0, so that entry is removed; i = 1 and j = 1 keeps it.
        return (i + j) % 3 == 0 ? DuplicateAction::RemoveEntry : DuplicateAction::KeepEntry;
    };
    const auto expected = NestedWalk(stored, entries, decide);
    EXPECT_GT(expected.size(), 100u);
    EXPECT_EQ(GroupedWalk(stored, entries, decide), expected);
}

// Thousands of keys, many of them absent on one side, fill the table's probe
// chains: each record must still meet exactly its own duplicates, in order.
TEST(WalkDuplicates, ManyKeysMeetOnlyTheirOwnDuplicates) {
    std::mt19937 random(1213);
    const auto key = [&random](unsigned range) {
        Text text = "x";
        text += std::to_string(random() % range);
        return text;
    };
    std::vector<Text> stored;
    std::vector<Text> entries;
    // Stored keys come from 3000 values and entries from 4000, so at least the entries x3000 to
    // x3999 never meet a record.
    for (int i = 0; i < 2000; ++i) {
        stored.push_back(key(3000));
    }
    for (int j = 0; j < 3000; ++j) {
        entries.push_back(key(4000));
    }
    const auto decide = [](std::size_t i, std::size_t j) {
        return (i * 31 + j) % 5 == 0 ? DuplicateAction::RemoveEntry : DuplicateAction::KeepEntry;
    };
    const auto expected = NestedWalk(stored, entries, decide);
    // More than a thousand visits show that duplicates were actually met.
    EXPECT_GT(expected.size(), 1000u);
    EXPECT_EQ(GroupedWalk(stored, entries, decide), expected);
}

}  // namespace
}  // namespace kavrun::testing
