#pragma once

#include <QWidget>

#include <functional>

#include "platform/text.h"

class QLabel;
class QTimer;
class QLineEdit;
class QTreeView;

namespace kavrun {

class RecordSearch;
class SearchResultModel;

// The small window "查找记录": a search box and the list of the records whose
// extension or annotation holds what is typed, filtered on every keystroke.
// Enter (in the box or the list) or a double click hands the extension of the
// current result to `onChosen`; Esc closes the window. The search holds the
// records only while the window is open. It is a window of its own beside
// its parent and goes when the parent is hidden or closed.
class SearchWindow : public QWidget {
  public:
    SearchWindow(RecordSearch& search, QWidget* parent);
    ~SearchWindow() override;

    // Opens the window (or brings it forward) with the box focused and its
    // text selected.
    void open();

    std::function<void(const Text& extension)> onChosen;

    QLineEdit* searchBox;
    QTreeView* resultList;
    QLabel* countLabel;

    // How often the shown list looks for another copy's commits.
    static constexpr int kFollowIntervalMs = 250;

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // Beside the parent where the screen has room, so that the annotation the
    // parent shows for a chosen record is not hidden; else in a corner of the
    // screen, over as little of the parent as can be.
    void placeBesideParent();
    void showResults();
    void choose(int row);
    void chooseCurrent();

    RecordSearch& search_;
    SearchResultModel* model_;
    QTimer* followTimer_;
    bool placed_ = false;
};

}  // namespace kavrun
