// Random imports held against the plain nested walk: the same questions in
// the same order, the same records afterwards, the same closing message.
// Extensions are drawn from few characters, blanks and a double-byte
// character among them, so that spellings of one key meet often.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "exchange/import_records.h"
#include "platform/literal.h"
#include "store/store_fixture.h"
#include "support/fakes.h"
#include "support/nested_walk.h"
#include "support/shown_import.h"

namespace kavrun::testing {
namespace {

// Builds the Manual question box from a reference question: the stored extension, then the
// imported annotation above the stored one, each between fixed phrases passed through Gbk.
Text Question(const ModelQuestion& q) {
    return Gbk("将要导入的数据与已存在数据出现重复，扩展名是【") + q.storedExtension +
           Gbk("】，请根据对该扩展名的注释信息进行审查\r\n（保留原数据点【是】，覆盖原数据点【否"
               "】，全部终止导入操作，点【取消】）：\r\n\r\n【将要导入的数据】：\r\n\r\n") +
           q.importedAnnotation + Gbk("\r\n\r\n【已存在的数据】：\r\n\r\n") + q.storedAnnotation;
}

// The closing message, with the number of entries added and the number of records left.
Text Done(long long added, long long count) {
    return Gbk("导入完毕！共导入 ") + std::to_string(added) +
           Gbk(" 条有效记录，当前库存全部记录有 ") + std::to_string(count) + Gbk(" 条");
}

// Draws extensions, annotations and small counts from one seeded generator, so every round is
// reproducible.
class RandomImport {
  public:
    explicit RandomImport(unsigned seed) : random_(seed) {}

    // One to three pieces: a letter in either case, half- and full-width
    // blanks (inside, leading and trailing), a double-byte character.
    Text extension() {
        static const char* const pieces[] = {"t", "T", " ", "\xA1\xA1", "x", "\xB0\xA1"};
        Text text;
        // Lengths of 1 to 3 from six pieces give few distinct keys, so duplicates come often.
        const unsigned length = 1 + random_() % 3;
        for (unsigned k = 0; k < length; ++k) {
            text += pieces[random_() % 6];
        }
        return text;
    }
    // Zero to five copies of one of 'a' to 'c'. Lengths tie often, and Auto's longer-wins
    // comparison has to meet that case.
    Text annotation() { return Text(random_() % 6, static_cast<char>('a' + random_() % 3)); }
    unsigned below(unsigned n) { return random_() % n; }

  private:
    std::mt19937 random_;
};

using ImportModelTest = StoreTest;

TEST_F(ImportModelTest, RandomImportsMatchTheNestedWalk) {
    RandomImport random(2812);
    int questionsAsked = 0;
    int stops = 0;
    int markedMet = 0;  // a marked record with an entry of its key
    for (int round = 0; round < 300; ++round) {
        std::vector<ModelRecord> stored;
        const unsigned storedCount = random.below(7);
        for (unsigned i = 0; i < storedCount; ++i) {
            stored.push_back({random.extension(), random.annotation(), random.below(5) == 0});
        }
        std::vector<std::pair<Text, Text>> entries;
        Text text;
        const unsigned entryCount = random.below(7);
        for (unsigned j = 0; j < entryCount; ++j) {
            entries.emplace_back(random.extension(), random.annotation());
            text += entries.back().first + ",,," + entries.back().second + ";;;";
        }
        // Manual half of the time: its questions show the walk's order.
        const auto policy = static_cast<DuplicatePolicy>(std::min(random.below(6), 3u));
        for (const ModelRecord& record : stored) {
            for (const auto& entry : entries) {
                // The bool adds 1 for each marked stored record that meets an entry of the same
                // normalised key.
                markedMet +=
                    record.marked && NormaliseKey(record.extension) == NormaliseKey(entry.first);
            }
        }
        std::vector<MessageAnswer> answers;
        for (int k = 0; k < 12; ++k) {
            // One draw in nine cancels, and Yes and No get four in nine each. The twelve answers
            // are reused in turn.
            const unsigned draw = random.below(9);
            answers.push_back(draw == 0   ? MessageAnswer::Cancel
                              : draw <= 4 ? MessageAnswer::Yes
                                          : MessageAnswer::No);
        }

        ASSERT_TRUE(db_.RemoveAll());
        ASSERT_TRUE(db_.BeginBatch());
        for (const ModelRecord& record : stored) {
            ASSERT_TRUE(db_.AppendRecord(record.extension, record.annotation));
            // Marks the record just appended, where the cursor rests after AppendRecord.
            if (record.marked) {
                ASSERT_TRUE(db_.MarkDeleted());
            }
        }
        ASSERT_TRUE(db_.EndBatch(true));

        std::size_t asked = 0;
        // The reference walk takes answers cyclically; the scripted boxes get exactly as many as
        // the reference asked, in the same order.
        const ModelOutcome expected = ReferenceImport(
            stored, entries, policy,
            [&](const ModelQuestion&) { return answers[asked++ % answers.size()]; });
        ScriptedMessageBoxes messages;
        for (std::size_t q = 0; q < expected.questions.size(); ++q) {
            messages.answers.push_back(answers[q % answers.size()]);
        }
        ImportShown(db_, text, policy, messages);

        std::vector<Text> expectedTexts;
        for (const ModelQuestion& question : expected.questions) {
            expectedTexts.push_back(Question(question));
        }
        // A stopped import shows no closing message.
        if (!expected.stopped) {
            expectedTexts.push_back(
                Done(expected.added, static_cast<long long>(expected.records.size())));
        }
        const std::string what = "round " + std::to_string(round) + ": " + text;
        EXPECT_EQ(messages.texts(), expectedTexts) << what;
        std::vector<ModelRecord> actual;
        // Summaries give each record's extension and mark; the annotations are filled in
        // afterwards by position n, in the order ReadRecords yields them.
        db_.ReadSummaries([&actual](const RecordSummary& record) {
            actual.push_back({Text(record.extension), {}, record.marked});
        });
        std::size_t n = 0;
        db_.ReadRecords(1, db_.RecordCount(),
                        [&](long long, const Text&, const Text& a) { actual[n++].annotation = a; });
        ASSERT_EQ(actual.size(), expected.records.size()) << what;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].extension, expected.records[i].extension) << what;
            EXPECT_EQ(actual[i].annotation, expected.records[i].annotation) << what;
            EXPECT_EQ(actual[i].marked, expected.records[i].marked) << what;
        }
        questionsAsked += static_cast<int>(expected.questions.size());
        stops += expected.stopped ? 1 : 0;
    }
    // The draws reach what they are meant to: questions, stops, and marks.
    EXPECT_GT(questionsAsked, 100);
    EXPECT_GT(stops, 5);
    EXPECT_GT(markedMet, 20);
}

}  // namespace
}  // namespace kavrun::testing
