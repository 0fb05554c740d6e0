/*
 * Presents the results of a RecordSearch as a two-column table of extension and first annotation
 * line. The view sees the results in chunks of kChunk rows, and each row is read from the search
 * only when it is first asked for. shown_ counts the rows the view knows of, and read_ caches the
 * rows already read, including those the search gave as nothing. resultsChanged resets both and
 * must follow any change in the search's results.
 */
#include "window/search_result_model.h"

#include <algorithm>

#include "platform/gbk.h"

namespace kavrun {

SearchResultModel::SearchResultModel(RecordSearch& search, QObject* parent)
    : QAbstractTableModel(parent), search_(search) {}

void SearchResultModel::resultsChanged() {
    beginResetModel();
    // The first chunk holds at most kChunk rows; fewer results are all shown at once.
    shown_ = static_cast<int>(std::min<std::size_t>(kChunk, search_.ResultCount()));
    read_.clear();
    endResetModel();
}

const std::optional<FoundRecord>& SearchResultModel::rowAt(int row) const {
    const auto at = static_cast<std::size_t>(row);
    // The cache grows to the highest row asked for, so rows read out of order leave unread gaps
    // marked by the read flag.
    if (read_.size() <= at) {
        read_.resize(at + 1);
    }
    // The read flag keeps a row the search gave as nothing from being asked for again.
    if (!read_[at].read) {
        read_[at] = {true, search_.Row(at)};
    }
    return read_[at].found;
}

std::optional<Text> SearchResultModel::extensionAt(int row) const {
    if (row < 0 || row >= shown_) {
        return std::nullopt;
    }
    const std::optional<FoundRecord>& found = rowAt(row);
    return found ? std::optional<Text>(found->extension) : std::nullopt;
}

int SearchResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_;
}

int SearchResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant SearchResultModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shown_) {
        return {};
    }
    const std::optional<FoundRecord>& found = rowAt(index.row());
    if (!found) {
        return {};
    }
    return gbk::toUnicode(index.column() == 0 ? found->extension : found->firstLine);
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
        return {};
    }
    return section == 0 ? QString::fromUtf8("扩展名") : QString::fromUtf8("注释");
}

bool SearchResultModel::canFetchMore(const QModelIndex& parent) const {
    // A table has no child rows, so only the root can fetch more.
    return !parent.isValid() && static_cast<std::size_t>(shown_) < search_.ResultCount();
}

void SearchResultModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) {
        return;
    }
    // The last fetch takes only what remains: with kChunk at 100 and 250 results, the view shows
    // 100, then 200, then 250.
    const int more = static_cast<int>(
        std::min<std::size_t>(kChunk, search_.ResultCount() - static_cast<std::size_t>(shown_)));
    // The last row is inclusive, hence the minus one.
    beginInsertRows(QModelIndex(), shown_, shown_ + more - 1);
    shown_ += more;
    endInsertRows();
}

}  // namespace kavrun
