#include "exchange/export_records.h"

#include <gtest/gtest.h>

#include "store/store_fixture.h"
#include "support/fakes.h"

namespace kavrun::testing {
namespace {

class ExportRecordsTest : public StoreTest {
  protected:
    FakeClipboard clipboard_;
};

// Whichever form, and whether or not the clipboard took the text, the cursor
// is where it was: the export walks the records with it.
TEST_F(ExportRecordsTest, EachFormOnTheClipboardAndTheCursorBack) {
    Append({"a", "b", "c"});
    struct Case {
        ExportForm form;
        bool clipboardWorks;
        Text text;
        ExportEnd end;
    };
    const Case cases[] = {
        {ExportForm::Readable, true, "a\r\nnote of a\r\n\r\nb\r\nnote of b\r\n\r\nc\r\nnote of c",
         ExportEnd::Placed},
        {ExportForm::Exchange, true, "a,,,note of a;;;b,,,note of b;;;c,,,note of c",
         ExportEnd::Placed},
        {ExportForm::Exchange, false, "a,,,note of a;;;b,,,note of b;;;c,,,note of c",
         ExportEnd::ClipboardRefused},
    };
    for (const Case& c : cases) {
        db_.GoTo(2);
        clipboard_.works = c.clipboardWorks;
        clipboard_.placed.clear();
        EXPECT_EQ(CopyRecordsToClipboard(db_, c.form, clipboard_), c.end);
        EXPECT_EQ(clipboard_.placed, std::vector<Text>{c.text});
        EXPECT_EQ(db_.RecordNumber(), 2);
    }
}

}  // namespace
}  // namespace kavrun::testing
