#pragma once

#include "exchange/import_records.h"

namespace kavrun {

class MainWindow;

// The import settings panel: its four radio buttons, its visibility, and the
// button type of its close button.
class ImportSettings {
  public:
    virtual ~ImportSettings() = default;
    virtual bool isSelected(DuplicatePolicy policy) const = 0;
    virtual bool isPanelShown() const = 0;
    virtual void setPanelShown(bool shown) = 0;
    virtual void setCloseButtonDefault(bool isDefault) = 0;
};

// The panel of the main window.
class ImportSettingsPanel : public ImportSettings {
  public:
    explicit ImportSettingsPanel(MainWindow& window) : window_(window) {}
    bool isSelected(DuplicatePolicy policy) const override;
    bool isPanelShown() const override;
    void setPanelShown(bool shown) override;
    void setCloseButtonDefault(bool isDefault) override;

  private:
    MainWindow& window_;
};

// The policy the radio buttons give now: Keep, else Overwrite, else Auto,
// else Manual.
DuplicatePolicy ReadDuplicatePolicy(const ImportSettings& settings);

// A right click on the import button shows the panel when hidden and hides it
// when shown; its close button is the default button while it shows.
void ToggleImportSettings(ImportSettings& settings);
// The panel's "×".
void CloseImportSettings(ImportSettings& settings);

}  // namespace kavrun
