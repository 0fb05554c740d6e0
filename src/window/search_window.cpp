/*
 * Builds and drives the record search window. Typing in the box sets the search's needle, the
 * search calls back through onResultsChanged, and showResults resets the lazy model, updates the
 * count and selects the first row. The search runs only while the window is shown: open starts it,
 * and closeEvent stops it and empties the list. A timer and each activation ask the search to
 * follow other copies' commits. One event filter over the box and the list handles Enter and the
 * list keys, and the parent's hide or close closes this window too.
 */
#include "window/search_window.h"

#include <QTimer>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/gbk.h"
#include "platform/qt/accessible_roles.h"
#include "platform/qt/designed_controls.h"
#include "search/record_search.h"
#include "window/search_result_model.h"

namespace kavrun {

namespace {

// Both the main Return key and the keypad Enter count as Enter.
bool IsEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// The keys that move through the list, also when typed in the box.
bool MovesInList(const QKeyEvent* key) {
    switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
}

}  // namespace

SearchWindow::SearchWindow(RecordSearch& search, QWidget* parent)
    : QWidget(parent, Qt::Window), search_(search), model_(new SearchResultModel(search, this)) {
    ExposeAsFrame(*this);
    setObjectName(U("窗口查找记录"));
    setWindowTitle(U("查找记录"));
    resize(440, 320);

    auto* prompt = new QLabel(U("查找内容(&N)："), this);
    searchBox = new QLineEdit(this);
    searchBox->setObjectName(U("编辑框查找"));
    searchBox->setAccessibleName(U("查找内容"));
    searchBox->setAccessibleDescription(U("扩展名或注释中的任意一段文字，不区分英文字母大小写"));
    searchBox->setPlaceholderText(U("扩展名或注释中的文字"));
    prompt->setBuddy(searchBox);

    resultList = new QTreeView(this);
    resultList->setObjectName(U("列表框查找结果"));
    resultList->setAccessibleName(U("查找结果"));
    resultList->setAccessibleDescription(U("按回车键或双击，在主窗口中查看该扩展名"));
    resultList->setRootIsDecorated(false);
    resultList->setItemsExpandable(false);
    resultList->setUniformRowHeights(true);
    resultList->setAllColumnsShowFocus(true);
    resultList->setSelectionBehavior(QAbstractItemView::SelectRows);
    resultList->setSelectionMode(QAbstractItemView::SingleSelection);
    resultList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultList->setModel(model_);
    resultList->header()->setStretchLastSection(true);
    resultList->header()->resizeSection(0, 110);

    countLabel = new QLabel(this);
    countLabel->setObjectName(U("标签查找结果数"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(searchBox);
    layout->addWidget(resultList, 1);
    layout->addWidget(countLabel);
    setTabOrder(searchBox, resultList);

    QObject::connect(searchBox, &QLineEdit::textChanged, this,
                     [this](const QString& typed) { search_.SetNeedle(gbk::fromUnicode(typed)); });
    QObject::connect(resultList, &QAbstractItemView::doubleClicked, this,
                     [this](const QModelIndex& index) { choose(index.row()); });
    // The search calls back into this window; the destructor clears this callback, so no later
    // call from the search reaches a window that is gone.
    search_.onResultsChanged = [this] { showResults(); };
    // Another copy (or the command line) may commit while the list is shown:
    // a look at the file's data version now and then costs next to nothing.
    followTimer_ = new QTimer(this);
    followTimer_->setInterval(kFollowIntervalMs);
    QObject::connect(followTimer_, &QTimer::timeout, this, [this] { search_.FollowOtherCopies(); });
    searchBox->installEventFilter(this);
    resultList->installEventFilter(this);
    // Watching the parent lets eventFilter close this window when the parent hides or closes; with
    // no parent there is nothing to follow.
    if (parent != nullptr) {
        parent->installEventFilter(this);
    }
}

SearchWindow::~SearchWindow() {
    search_.onResultsChanged = nullptr;
    search_.Stop();
}

void SearchWindow::open() {
    // Only a hidden window starts the search, with whatever text the box still holds; opening a
    // window that is already shown just brings it forward. When Start fails, the label says so and
    // the window is still shown.
    if (!isVisible()) {
        search_.SetNeedle(gbk::fromUnicode(searchBox->text()));
        if (!search_.Start()) {
            countLabel->setText(U("无法读取记录。"));
        }
    }
    // Placed only on the first open; later opens keep the window wherever it was last left.
    if (!placed_) {
        placed_ = true;
        placeBesideParent();
    }
    show();
    // Polling runs only while the window is shown; closeEvent stops it.
    followTimer_->start();
    raise();
    activateWindow();
    searchBox->setFocus();
    // After what the box itself queued on being shown and focused, which
    // would take the selection away again.
    QMetaObject::invokeMethod(searchBox, &QLineEdit::selectAll, Qt::QueuedConnection);
}

void SearchWindow::placeBesideParent() {
    const QWidget* main = parentWidget();
    const QScreen* screen = main != nullptr ? main->screen() : nullptr;
    // Without a visible parent there is nothing to keep clear of, so the window stays where the
    // system puts it.
    if (screen == nullptr || !main->isVisible()) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect beside = main->frameGeometry();
    // The frame is not known before the window is first shown: room for one.
    const QSize outer = size() + QSize(8, 32);
    constexpr int kGap = 8;
    const QPoint besidePlaces[] = {
        {beside.right() + kGap, beside.top()},
        {beside.left() - kGap - outer.width(), beside.top()},
        {beside.left(), beside.bottom() + kGap},
        {beside.left(), beside.top() - kGap - outer.height()},
    };
    // Tried in order: right, left, below, above. The first place whose whole outer rectangle fits
    // the available area wins. Example: with a parent frame whose right() is 599, the window goes
    // to x 607 and must end by x 1054 (607 + 448 - 1).
    for (const QPoint& place : besidePlaces) {
        if (area.contains(QRect(place, outer))) {
            move(place);
            return;
        }
    }
    // No room beside it: the corner of the screen that covers the least of
    // it, the lower right first, away from where its texts start.
    const QPoint corners[] = {
        area.bottomRight() - QPoint(outer.width() - 1, outer.height() - 1),
        QPoint(area.right() - outer.width() + 1, area.top()),
        QPoint(area.left(), area.bottom() - outer.height() + 1),
        area.topLeft(),
    };
    // The overlap area in pixels, in long long so the product cannot overflow int. min_element
    // keeps the first of equal values, so ties go to the lower right corner.
    const auto covered = [&beside, &outer](const QPoint& place) {
        const QRect overlap = QRect(place, outer).intersected(beside);
        return static_cast<long long>(overlap.width()) * overlap.height();
    };
    move(*std::min_element(
        std::begin(corners), std::end(corners),
        [&covered](const QPoint& a, const QPoint& b) { return covered(a) < covered(b); }));
}

void SearchWindow::showResults() {
    model_->resultsChanged();
    // The count is the search's total, not the rows the model has fetched so far in chunks.
    countLabel->setText(U("找到 %1 条记录").arg(static_cast<qulonglong>(search_.ResultCount())));
    // With no results no row is made current, so Enter then chooses nothing.
    if (model_->rowCount() > 0) {
        resultList->setCurrentIndex(model_->index(0, 0));
    }
}

void SearchWindow::choose(int row) {
    // Nothing happens when the row is no longer in the results or when no one has set onChosen.
    const std::optional<Text> extension = model_->extensionAt(row);
    if (extension && onChosen) {
        onChosen(*extension);
    }
}

void SearchWindow::chooseCurrent() {
    const QModelIndex current = resultList->currentIndex();
    if (current.isValid()) {
        choose(current.row());
    }
}

bool SearchWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // Coming back to the window checks for other copies' commits at once, without waiting for
        // the next timer tick.
        search_.FollowOtherCopies();
    }
    return QWidget::event(event);
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event) {
    // The parent's events are only observed, never consumed, so the parent still handles them.
    if (watched == parent()) {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close) {
            close();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter in either the box or the list chooses the current row and is consumed there.
    if (IsEnter(key)) {
        chooseCurrent();
        return true;
    }
    // The list keys typed in the box go to the list as a copy, so the user moves through the
    // results without leaving the box. The original is consumed, so the box does not act on it
    // too.
    if (watched == searchBox && MovesInList(key)) {
        QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(resultList, &forwarded);
        return true;
    }
    return false;
}

void SearchWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SearchWindow::closeEvent(QCloseEvent* event) {
    // Closing stops the polling and the search, then resets the model so the rows it had read are
    // dropped. The next open starts afresh.
    followTimer_->stop();
    search_.Stop();
    model_->resultsChanged();
    countLabel->clear();
    QWidget::closeEvent(event);
}

}  // namespace kavrun
