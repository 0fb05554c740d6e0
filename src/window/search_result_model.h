#pragma once

#include <QAbstractTableModel>

#include <optional>
#include <vector>

#include "search/record_search.h"

namespace kavrun {

// The search's results as rows of (extension, first line of the annotation),
// filled lazily: the view is given rows in chunks as it scrolls to them, and
// a row is read from the store only when it is shown, so a keystroke that
// finds a million records costs the view nothing.
class SearchResultModel : public QAbstractTableModel {
  public:
    static constexpr int kChunk = 200;

    explicit SearchResultModel(RecordSearch& search, QObject* parent = nullptr);

    // The search has new results: the rows start again from the first chunk.
    void resultsChanged();
    // The extension of a row; nothing when the row is gone.
    std::optional<Text> extensionAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

  private:
    const std::optional<FoundRecord>& rowAt(int row) const;

    RecordSearch& search_;
    int shown_ = 0;
    struct ReadRow {
        bool read = false;
        std::optional<FoundRecord> found;  // nothing when it could not be read
    };
    // Rows read so far, by row.
    mutable std::vector<ReadRow> read_;
};

}  // namespace kavrun
