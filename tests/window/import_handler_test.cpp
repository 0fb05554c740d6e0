/*
 * Drives ImportRecords through an ImportContext that joins a store, import settings read for the
 * duplicate policy, a text prompt and scripted message boxes. Fakes stand in for the settings
 * panel and the prompt; the prompt records each question and returns its text only while confirms
 * is true. The tests cover the prompt's wording, a declined prompt, how the radio buttons map to a
 * DuplicatePolicy, a merge write that fails, and whether the window's handler shows the same
 * boxes, with the same effects, as the support helper ImportShown.
 */
#include "window/import_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "exchange/import_texts.h"
#include "platform/literal.h"
#include "store/store_fixture.h"
#include "support/fakes.h"
#include "support/shown_import.h"

namespace kavrun::testing {
namespace {

// Only the policy in selected reads as chosen; the panel reports itself hidden and its setters do
// nothing.
class FakeImportSettings : public ImportSettings {
  public:
    DuplicatePolicy selected = DuplicatePolicy::Auto;
    bool isSelected(DuplicatePolicy policy) const override { return policy == selected; }
    bool isPanelShown() const override { return false; }
    void setPanelShown(bool) override {}
    void setCloseButtonDefault(bool) override {}
};

class FakeTextPrompt : public TextInputPrompt {
  public:
    bool confirms = true;
    Text text;
    std::vector<std::tuple<Text, Text, Text>> asked;
    std::optional<Text> ask(const Text& initialText, const Text& prompt,
                            const Text& caption) override {
        asked.emplace_back(initialText, prompt, caption);
        // Declining returns nullopt, which the handler takes as no import at all, as
        // NotConfirmedChangesNothing checks.
        return confirms ? std::optional<Text>(text) : std::nullopt;
    }
};

// Expected closing message, where added is how many records the import added and count is the
// store's total afterwards; for example, Done(0, 1) is for an import that added nothing to a
// one-record store.
Text Done(long long added, long long count) {
    return Gbk("导入完毕！共导入 ") + std::to_string(added) +
           Gbk(" 条有效记录，当前库存全部记录有 ") + std::to_string(count) + Gbk(" 条");
}

class ImportHandlerTest : public StoreTest {
  protected:
    void Import(const Text& text) {
        input_.text = text;
        ImportRecords(context_);
    }

    FakeImportSettings settings_;
    FakeTextPrompt input_;
    ScriptedMessageBoxes messages_;
    // Declared after the three fakes, so it can take them when it is built.
    ImportContext context_{db_, settings_, input_, messages_};
};

TEST_F(ImportHandlerTest, AsksWithTheImportCaptionAndPrompt) {
    // Even an empty text is asked for once, with an empty starting text, the import caption and
    // the import prompt.
    Import("");
    ASSERT_EQ(input_.asked.size(), 1u);
    EXPECT_EQ(std::get<0>(input_.asked[0]), "");
    EXPECT_EQ(std::get<2>(input_.asked[0]), Gbk("导入扩展名数据"));
    EXPECT_EQ(std::get<1>(input_.asked[0]).substr(0, 10), Gbk("请输入将要"));
    EXPECT_NE(std::get<1>(input_.asked[0]).find(Gbk("】，这样的设计是出于【")), Text::npos);
}

TEST_F(ImportHandlerTest, NotConfirmedChangesNothing) {
    Append({"a"});
    db_.MarkDeleted();
    input_.confirms = false;
    Import("b,,,x");
    // The record marked deleted still counts, nothing is added, and no box appears.
    EXPECT_EQ(db_.RecordCount(), 1);
    EXPECT_TRUE(messages_.shown.empty());
}

// Nothing selected reads as Manual: a question, not a silent decision.
TEST_F(ImportHandlerTest, ThePolicyIsReadFromTheRadioButtonsInTheirOrder) {
    class Selection : public ImportSettings {
      public:
        explicit Selection(std::vector<DuplicatePolicy> selected)
            : selected_(std::move(selected)) {}
        bool isSelected(DuplicatePolicy policy) const override {
            return std::find(selected_.begin(), selected_.end(), policy) != selected_.end();
        }
        bool isPanelShown() const override { return false; }
        void setPanelShown(bool) override {}
        void setCloseButtonDefault(bool) override {}

      private:
        std::vector<DuplicatePolicy> selected_;
    };
    using P = DuplicatePolicy;
    // Each case pairs the buttons that report themselves selected with the policy that is read.
    // When several are selected, the first in the order Keep, Overwrite, Auto, Manual wins; when
    // none is, the result is Manual.
    const std::pair<std::vector<P>, P> cases[] = {
        {{}, P::Manual},
        {{P::Keep}, P::Keep},
        {{P::Overwrite}, P::Overwrite},
        {{P::Auto}, P::Auto},
        {{P::Manual}, P::Manual},
        {{P::Keep, P::Overwrite, P::Auto, P::Manual}, P::Keep},
        {{P::Overwrite, P::Auto}, P::Overwrite},
        {{P::Auto, P::Manual}, P::Auto},
    };
    for (const auto& [selected, policy] : cases) {
        EXPECT_EQ(ReadDuplicatePolicy(Selection(selected)), policy) << selected.size();
    }

    // With nothing selected, importing an extension already stored (txt) asks a yes/no/cancel
    // question. Answering Yes still adds no new record, so the import ends with Done(0, 1).
    Append({"txt"});
    Selection none({});
    messages_.answers = {MessageAnswer::Yes};
    ImportContext context{db_, none, input_, messages_};
    input_.text = "txt,,,imported";
    ImportRecords(context);
    ASSERT_EQ(messages_.shown.size(), 2u);
    EXPECT_EQ(messages_.shown[0].kind, MessageKind::YesNoCancel);
    EXPECT_EQ(messages_.shown[1].message, Done(0, 1));
}

// A store whose write of the merge fails, as on a full disk.
class MergeWriteFails : public ExtensionDatabase {
  public:
    // Every merge is refused, whatever ids and records it is given.
    bool ApplyMerge(std::span<const RecordId>, std::span<const NewRecord>) override {
        return false;
    }
};

TEST_F(ImportHandlerTest, AFailedWriteIsTheClosingMessageThenAWarning) {
    Append({"doc"});
    // The fixture's store is closed, so that this second store can open the same file at path_.
    db_.Close();
    MergeWriteFails database;
    ASSERT_TRUE(database.Open(path_));
    ImportContext context{database, settings_, input_, messages_};
    settings_.selected = DuplicatePolicy::Overwrite;
    // Three records, doc among them already stored, under Overwrite. The failed merge leaves the
    // closing box at Done(0, 1), and the warning that follows it must name 4 writes.
    input_.text = "good,,,1;;;doc,,,2;;;fine,,,3";
    ImportRecords(context);
    ASSERT_EQ(messages_.shown.size(), 2u);
    EXPECT_EQ(messages_.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(messages_.shown[0].message, Done(0, 1));
    EXPECT_EQ(messages_.shown[1].kind, MessageKind::Warning);
    EXPECT_NE(messages_.shown[1].message.find(Gbk("另有 4 次写入")), Text::npos);
}

// The exchange tests see the import through tests/support's ImportShown: the
// window's handler must show the very same boxes, in the same order, with
// the same answers taking the same effect.
TEST_F(ImportHandlerTest, TheWindowShowsWhatTheExchangeTestsSee) {
    struct Case {
        const char* what;
        DuplicatePolicy policy;
        Text imported;
        std::vector<MessageAnswer> answers;
        bool anotherCopyAddsWhileAsked;
    };
    const Case cases[] = {
        {"keep", DuplicatePolicy::Keep, "TXT,,,long imported;;;new,,,n", {}, false},
        {"yes, then no",
         DuplicatePolicy::Manual,
         "txt,,,1;;;doc,,,2;;;new,,,n",
         {MessageAnswer::Yes, MessageAnswer::No},
         false},
        {"no, then cancel",
         DuplicatePolicy::Manual,
         "txt,,,1;;;doc,,,2",
         {MessageAnswer::No, MessageAnswer::Cancel},
         false},
        {"a box closed", DuplicatePolicy::Manual, "txt,,,1", {MessageAnswer::Ok}, false},
        {"records changed while asked",
         DuplicatePolicy::Manual,
         "txt,,,1;;;doc,,,2",
         {MessageAnswer::No, MessageAnswer::Ok, MessageAnswer::Yes, MessageAnswer::No,
          MessageAnswer::Yes},
         true},
    };
    // A second store on the same file, with the same index, acts as the other copy that appends
    // pdf.
    ExtensionDatabase other;
    ASSERT_TRUE(other.Open(path_));
    ASSERT_TRUE(other.CreateIndex(kIndexName, IgnoreCase | IgnoreSpaces, kExtensionFieldName));
    // Resets the store to doc and txt, scripts the answers and runs one import. It returns the
    // kind and text of each box shown, plus the records as extension=note, so that the two ways of
    // importing can be compared.
    const auto run = [&](const Case& c, const std::function<void(ScriptedMessageBoxes&)>& import) {
        EXPECT_TRUE(db_.RemoveAll());
        Append({"doc", "txt"});
        ScriptedMessageBoxes boxes;
        boxes.answers.assign(c.answers.begin(), c.answers.end());
        // Starts true unless the case wants the other copy's append. In that case the first box
        // shown appends pdf, and once that append succeeds, later boxes leave the store alone.
        bool added = !c.anotherCopyAddsWhileAsked;
        boxes.whileShown = [&] {
            if (!added) {
                added = other.AppendRecord("pdf", "p");
            }
        };
        import(boxes);
        EXPECT_TRUE(added) << c.what;
        std::vector<std::pair<MessageKind, Text>> shown;
        for (const auto& box : boxes.shown) {
            shown.emplace_back(box.kind, box.message);
        }
        std::vector<Text> records;
        db_.ReadRecords(1, db_.RecordCount(), [&records](long long, const Text& e, const Text& a) {
            records.push_back(e + "=" + a);
        });
        return std::make_pair(shown, records);
    };
    for (const Case& c : cases) {
        const auto byWindow = run(c, [&](ScriptedMessageBoxes& boxes) {
            settings_.selected = c.policy;
            input_.text = c.imported;
            ImportContext context{db_, settings_, input_, boxes};
            ImportRecords(context);
        });
        const auto bySupport = run(
            c, [&](ScriptedMessageBoxes& boxes) { ImportShown(db_, c.imported, c.policy, boxes); });
        // Both runs start from the same two records, so equal results mean the same boxes, in the
        // same order, and the same final records.
        EXPECT_EQ(byWindow, bySupport) << c.what;
        // Every case shows at least one box, so the comparison is never between two empty runs.
        EXPECT_FALSE(byWindow.first.empty()) << c.what;
    }
}

}  // namespace
}  // namespace kavrun::testing
