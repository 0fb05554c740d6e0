/*
 * Runs Qt file dialogs for GBK titles, filters and paths, converting titles and filters to Unicode
 * and the chosen paths back to GBK.
 */
#include "inputdlg/qt_file_dialogs.h"

#include <QApplication>
#include <QFileDialog>

#include "platform/gbk.h"
#include "platform/literal.h"

namespace kavrun {

// Parts are read as description and pattern pairs; a pair with an empty pattern and a trailing
// unpaired part are dropped, and trimming removes a line break before a description, so
// "Text|*.txt|" gives "Text (*.txt)".
QStringList NameFiltersOf(const Text& filter) {
    const QStringList parts = gbk::toUnicode(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i + 1].isEmpty()) {
            filters << parts[i].trimmed() + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
        }
    }
    return filters;
}

std::optional<Text> QtFileDialogs::runCommonDialog(FileDialogKind kind, const Text& title) {
    QFileDialog dialog(QApplication::activeWindow(), gbk::toUnicode(title));
    static const Text filter = Gbk("Win文本(*.txt)|*.txt|\r\n所有文档(*.*)|*.*|");
    dialog.setNameFilters(NameFiltersOf(filter));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (kind == FileDialogKind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    if (!lastPath_.isEmpty()) {
        dialog.selectFile(lastPath_);
    }
    // Cancelling or selecting nothing returns no value and leaves the remembered path as it was;
    // otherwise the first selected file becomes the remembered path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    lastPath_ = dialog.selectedFiles().first();
    return gbk::fromUnicode(lastPath_);
}

std::optional<std::vector<Text>> QtFileDialogs::chooseFiles(const Text& title, const Text& filter) {
    QFileDialog dialog(QApplication::activeWindow(), gbk::toUnicode(title));
    dialog.setNameFilters(NameFiltersOf(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Unlike the common dialog, this one neither preselects nor remembers a path.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    std::vector<Text> paths;
    for (const QString& path : dialog.selectedFiles()) {
        paths.push_back(gbk::fromUnicode(path));
    }
    return paths;
}

}  // namespace kavrun
