/*
 * Reads and drives the main window's import settings group box through the ImportSettings
 * interface. The policy, toggle and close actions use that interface alone, never the widgets.
 */
#include "window/import_settings_panel.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "window/main_window.h"

namespace kavrun {

bool ImportSettingsPanel::isSelected(DuplicatePolicy policy) const {
    switch (policy) {
        case DuplicatePolicy::Keep:
            return window_.keepRadio->isChecked();
        case DuplicatePolicy::Overwrite:
            return window_.overwriteRadio->isChecked();
        case DuplicatePolicy::Auto:
            return window_.autoRadio->isChecked();
        case DuplicatePolicy::Manual:
            return window_.manualRadio->isChecked();
    }
    // Reached only for a value outside the four enumerators.
    return false;
}

bool ImportSettingsPanel::isPanelShown() const {
    // isHidden rather than isVisible, so the answer depends on the panel alone, not on whether the
    // window is shown yet.
    return !window_.importSettings->isHidden();
}

void ImportSettingsPanel::setPanelShown(bool shown) {
    window_.importSettings->setVisible(shown);
}

void ImportSettingsPanel::setCloseButtonDefault(bool isDefault) {
    window_.closeSettingsButton->setDefault(isDefault);
}

DuplicatePolicy ReadDuplicatePolicy(const ImportSettings& settings) {
    if (settings.isSelected(DuplicatePolicy::Keep)) {
        return DuplicatePolicy::Keep;
    }
    if (settings.isSelected(DuplicatePolicy::Overwrite)) {
        return DuplicatePolicy::Overwrite;
    }
    if (settings.isSelected(DuplicatePolicy::Auto)) {
        return DuplicatePolicy::Auto;
    }
    // Manual is also what results when no radio button is checked.
    return DuplicatePolicy::Manual;
}

void ToggleImportSettings(ImportSettings& settings) {
    settings.setPanelShown(!settings.isPanelShown());
    // Visibility is read again after the change, so the default flag follows the panel's new
    // state: shown makes the close button the default, hidden clears it.
    settings.setCloseButtonDefault(settings.isPanelShown());
}

void CloseImportSettings(ImportSettings& settings) {
    settings.setPanelShown(false);
    settings.setCloseButtonDefault(false);
}

}  // namespace kavrun
