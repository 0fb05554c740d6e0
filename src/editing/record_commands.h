#pragma once

#include "platform/seams.h"
#include "store/extension_database.h"

namespace kavrun {

// What the five record commands read and write when their button is clicked.
struct EditingContext {
    ExtensionDatabase& database;
    TextBox& extensionBox;
    TextBox& annotationBox;
    WindowView& window;
    MessageBoxes& messages;
    Clock& clock;
    EventPump& events;
};

// Appends (extension, annotation) unless the current record has that extension.
void AddRecord(EditingContext& context);
// Overwrites both fields of the current record, in one transaction.
void ModifyRecord(EditingContext& context);
// Deletes the current record when its extension is the typed one.
void DeleteRecord(EditingContext& context);
// Removes every record after a confirmation.
void ClearDatabase(EditingContext& context);
// Shows the number of records, delete-marked ones included.
void ShowRecordCount(EditingContext& context);

}  // namespace kavrun
