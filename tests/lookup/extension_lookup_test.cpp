/*
 * Drives ExtensionLookup through fake text boxes, a fake registry and the store fixture. Typing
 * into the extension box fires its change handler, which runs the lookup. The lookup writes the
 * annotation box and may move the store's cursor. The tests cover help, case- and
 * blank-insensitive matching, the first of duplicate keys, the registry fallback and the returned
 * outcome.
 */
#include "lookup/extension_lookup.h"

#include <gtest/gtest.h>

#include "platform/literal.h"
#include "product/product_texts.h"
#include "store/store_fixture.h"
#include "support/fakes.h"

namespace kavrun::testing {
namespace {

class ExtensionLookupTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        // Counts every write to the annotation box, so a lookup that writes twice would show up.
        annotationBox_.onChange = [this] { ++titleUpdates_; };
        extensionBox_.onChange = [this] { ExtensionLookup(context_); };
    }

    void Type(const Text& extension) { extensionBox_.setText(extension); }
    Text Shown() const { return annotationBox_.value; }
    static Text NotStored(const char* description) {
        return Gbk("暂时未收录该扩展名。下面是系统注册表中关于该扩展名的描述：\r\n\r\n") +
               Gbk(description);
    }

    FakeTextBox extensionBox_;
    FakeTextBox annotationBox_;
    FakeRegistry registry_;
    // Declared after the boxes, registry and store, so the references it binds point at members
    // already constructed.
    LookupContext context_{db_, extensionBox_, annotationBox_, registry_};
    int titleUpdates_ = 0;
};

TEST_F(ExtensionLookupTest, QuestionMarkShowsTheHelpAndTouchesNothingElse) {
    Append({"a", "b"});
    db_.GoTo(2);
    Type("?");
    EXPECT_EQ(Shown(), HelpText());
    EXPECT_EQ(db_.RecordNumber(), 2);
    EXPECT_EQ(titleUpdates_, 1);

    Type("\xA3\xBF");  // full-width "？" is looked up like any text
    EXPECT_EQ(Shown(), NotStored("？ 文件"));
    // Only an exact "?" brings up help: with a leading blank it is looked up as text.
    Type(" ?");
    EXPECT_EQ(Shown(), NotStored(" ? 文件"));
}

TEST_F(ExtensionLookupTest, StoredExtensionIsFoundIgnoringCaseAndBlanks) {
    Append({"xls", "doc", "txt"});
    for (const char* typed : {"doc", "DOC", "Doc", "d oc"}) {
        db_.GoTo(3);
        Type(typed);
        // The cursor lands on the match, record 2, whatever record was current before.
        EXPECT_EQ(Shown(), "note of doc") << typed;
        EXPECT_EQ(db_.RecordNumber(), 2) << typed;
    }
}

TEST_F(ExtensionLookupTest, TheFirstOfEqualKeysWinsWhateverWasCurrent) {
    Append({"a", "b", "txt", "c", "d", "e", "TXT"});
    db_.GoTo(5);
    Type("txt");
    // The search starts from record 1, so record 3 beats the equal key at 7 even with the cursor
    // at 5.
    EXPECT_EQ(db_.RecordNumber(), 3);
    EXPECT_EQ(Shown(), "note of txt");
}

TEST_F(ExtensionLookupTest, NotStoredShowsTheRegistryOrTheFallbackAndRestoresTheCursor) {
    Append({"a", "b", "c", "doc"});
    registry_.values = {{".zip", "application/zip"}, {"application/zip", "ZIP archive"}};
    struct Case {
        Text typed;
        Text shown;
    };
    // Without a registry entry, the fallback shows the extension with its ASCII uppercased and any
    // leading dot kept. ".doc" is not stored as "doc", and an empty text has its own fallback.
    const Case cases[] = {
        {"abc1", NotStored("ABC1 文件")},     {"zip", NotStored("ZIP archive")},
        {"", NotStored("无格式文件")},        {".doc", NotStored(".DOC 文件")},
        {"\xD6\xD0x", NotStored("中X 文件")},
    };
    for (const Case& c : cases) {
        db_.GoTo(3);
        Type(c.typed);
        EXPECT_EQ(Shown(), c.shown) << c.typed;
        EXPECT_EQ(db_.RecordNumber(), 3) << c.typed;
    }
}

TEST_F(ExtensionLookupTest, RegistryIsAskedOnlyWhenNothingIsStored) {
    Append({"doc"});
    Type("doc");
    EXPECT_TRUE(registry_.reads.empty());
    Type("zip");
    // The registry is read only after the store misses.
    EXPECT_EQ(registry_.reads, (std::vector<Text>{".zip", ""}));
}

TEST_F(ExtensionLookupTest, LongTextFindsTheRecordOfItsFirstFiftyBytes) {
    const Text fifty(50, 'k');
    ASSERT_TRUE(db_.AppendRecord(fifty, "long one"));
    Type(fifty + "tail");
    EXPECT_EQ(Shown(), "long one");
}

TEST_F(ExtensionLookupTest, EmptyDatabaseKeepsRecordOne) {
    for (const char* typed : {"doc", "", "x y"}) {
        Type(typed);
        EXPECT_EQ(db_.RecordNumber(), 1);
    }
    // Blanks ignored for matching still appear in the fallback text.
    EXPECT_EQ(Shown(), NotStored("X Y 文件"));
}

// The outcome tells which text was shown: the command line's exit status
// rests on it.
TEST_F(ExtensionLookupTest, OutcomeSaysWhichTextWasShown) {
    Append({"doc"});
    registry_.values = {{".zip", "application/zip"},
                        {"application/zip", "ZIP archive"},
                        {".orphan", "no/description"}};
    struct Case {
        Text typed;
        LookupOutcome outcome;
    };
    const Case cases[] = {
        {"?", LookupOutcome::HelpText},     {"DOC", LookupOutcome::Stored},
        {"zip", LookupOutcome::Registered}, {"orphan", LookupOutcome::Unknown},
        {"abc1", LookupOutcome::Unknown},   {"", LookupOutcome::Unknown},
    };
    for (const Case& c : cases) {
        // The value is set directly so the change handler does not fire, and the call below is the
        // only lookup.
        extensionBox_.value = c.typed;
        EXPECT_EQ(ExtensionLookup(context_), c.outcome) << c.typed;
    }
}

}  // namespace
}  // namespace kavrun::testing
