#pragma once

// The import: merges exchange text into the database, resolving each
// duplicate by a policy, then appends what remains. It asks nothing itself:
// a manual decision is put to the reviewer it is given, and what happened is
// returned as a report for the caller to tell.

#include "store/extension_database.h"

namespace kavrun {

enum class DuplicatePolicy { Keep, Overwrite, Auto, Manual };

// One duplicate under the manual policy.
struct DuplicateQuestion {
    Text storedExtension;  // lower-cased
    Text importedAnnotation;
    Text storedAnnotation;
};

enum class DuplicateAnswer {
    KeepStored,     // the imported entry is dropped
    ReplaceStored,  // the stored record is deleted, the entry added
    StopImport,     // nothing of the import is written
};

// Decides the duplicates of the manual policy, one at a time.
class DuplicateReviewer {
  public:
    virtual ~DuplicateReviewer() = default;
    virtual DuplicateAnswer review(const DuplicateQuestion& question) = 0;
    // Another copy of the program changed the records while the questions
    // were answered: the answers are dropped and the questions come again.
    virtual void recordsChanged() = 0;
};

// For an import that nobody watches: a question stops it.
class NoReviewer : public DuplicateReviewer {
  public:
    DuplicateAnswer review(const DuplicateQuestion&) override {
        return DuplicateAnswer::StopImport;
    }
    void recordsChanged() override {}
};

struct ImportReport {
    // Stopped at a question: nothing was written and there is nothing to tell.
    bool stopped = false;
    // The merge reached the database. When not, the database is as before.
    bool written = false;
    long long added = 0;        // entries appended
    long long recordCount = 0;  // records after the import
    long long unwritten = 0;    // adds and marks left out by a failed write
    long long questions = 0;    // questions put to the reviewer
    long long askedAgain = 0;   // times the questions started over
};

// `text` in the exchange form; the policy holds for every duplicate.
ImportReport RunImport(ExtensionDatabase& database, Text text, DuplicatePolicy policy,
                       DuplicateReviewer& reviewer);

}  // namespace kavrun
