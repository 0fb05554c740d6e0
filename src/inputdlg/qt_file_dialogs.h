#pragma once

#include <QPointer>
#include <QWidget>

#include "inputdlg/input_dialog_handlers.h"

namespace kavrun {

// The file dialogs on Qt. The common dialog remembers the full path chosen
// last and offers it again, for opening and saving alike.
class QtFileDialogs : public FileDialogs {
  public:
    std::optional<Text> runCommonDialog(FileDialogKind kind, const Text& title) override;
    std::optional<std::vector<Text>> chooseFiles(const Text& title, const Text& filter) override;

  private:
    QString lastPath_;
};

// "desc|pattern|desc|pattern|" as Qt name filters "desc (pattern)".
QStringList NameFiltersOf(const Text& filter);

}  // namespace kavrun
