#pragma once

// The import's own words: what it asks the user for, its question about a
// duplicate, and what it says when it is done.

#include "exchange/import_records.h"

namespace kavrun {

// The text input dialog's caption and prompt for the import.
const Text& ImportCaption();
const Text& ImportPrompt();

// The Yes/No/Cancel question about a duplicate: Yes keeps the stored record,
// No replaces it, Cancel stops the import.
Text DuplicateQuestionText(const DuplicateQuestion& question);

// Told before the questions are asked again.
const Text& RecordsChangedText();

// "导入完毕！…": the entries added and the records there are now.
Text ImportClosingText(const ImportReport& report);
// The warning after a write that failed; empty when the write went in.
Text ImportFailureText(const ImportReport& report);

}  // namespace kavrun
