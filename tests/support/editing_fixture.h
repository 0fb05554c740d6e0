#pragma once

// The main window's editing side on fakes, over a test's own database: the
// two boxes, the window's title, scripted message boxes, a clock and an event
// pump, with the lookup running whenever the extension box changes, as in the
// window. `Base` is the fixture that owns the database as `db_`.

#include <gtest/gtest.h>

#include "editing/record_commands.h"
#include "lookup/extension_lookup.h"
#include "support/fakes.h"

namespace kavrun::testing {

template <typename Base>
class EditingTest : public Base {
  protected:
    void SetUp() override {
        Base::SetUp();
        extensionBox_.onChange = [this] { ExtensionLookup(lookup_); };
    }

    // Types into both boxes as the user would, the lookup running on the first.
    void Enter(const Text& extension, const Text& annotation) {
        extensionBox_.setText(extension);
        annotationBox_.value = annotation;
    }

    FakeTextBox extensionBox_;
    FakeTextBox annotationBox_;
    FakeWindow window_;
    ScriptedMessageBoxes messages_;
    FakeClock clock_;
    FakeEventPump events_;
    FakeRegistry registry_;
    LookupContext lookup_{this->db_, extensionBox_, annotationBox_, registry_};
    EditingContext editing_{this->db_, extensionBox_, annotationBox_, window_,
                            messages_, clock_,        events_};
};

}  // namespace kavrun::testing
