/*
 * Drives ToggleImportSettings and CloseImportSettings against a fake whose two flags record the
 * calls. Each toggle flips whether the panel shows, and makes the close button default exactly
 * while the panel is shown. Closing after a toggle clears both flags.
 */
#include "window/import_settings_panel.h"

#include <gtest/gtest.h>

namespace kavrun::testing {
namespace {

class FakeImportSettings : public ImportSettings {
  public:
    bool shown = false;
    bool closeDefault = false;
    bool isSelected(DuplicatePolicy) const override { return false; }
    bool isPanelShown() const override { return shown; }
    void setPanelShown(bool s) override { shown = s; }
    void setCloseButtonDefault(bool d) override { closeDefault = d; }
};

TEST(ImportSettingsPanel, RightClickTogglesAndCrossHides) {
    FakeImportSettings settings;
    ToggleImportSettings(settings);
    EXPECT_TRUE(settings.shown);
    EXPECT_TRUE(settings.closeDefault);
    ToggleImportSettings(settings);
    EXPECT_FALSE(settings.shown);
    EXPECT_FALSE(settings.closeDefault);
    // Shows the panel again, so the close call has something to hide.
    ToggleImportSettings(settings);
    CloseImportSettings(settings);
    EXPECT_FALSE(settings.shown);
    EXPECT_FALSE(settings.closeDefault);
}

}  // namespace
}  // namespace kavrun::testing
