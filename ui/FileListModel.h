#pragma once

#include "engine/FileListRow.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <vector>

namespace zelvic::ui {

// The main window's file list: a table model over the core's rows, eight columns in
// design order. Number columns are right-aligned; sorting is natural for texts and by
// value for numbers. The sorted column is tinted.
class TFileListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TFileListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    // Stable: rows that compare equal keep their order, so a second sort by another
    // column keeps the first one within equal values.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void AppendRows(std::vector<TFileListRow> rows);
    // Removes the rows of these numbers (any order, duplicates allowed).
    void RemoveRows(std::vector<int> rows);
    void Clear();

    // The background of the sorted column.
    void SetSortTint(const QColor& tint) { FSortTint = tint; }

    const std::vector<TFileListRow>& Rows() const { return FRows; }
    const TFileListRow& Row(int row) const { return FRows.at(static_cast<std::size_t>(row)); }
    // The sort column, -1 when the list is not sorted.
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortOrder() const { return FSortOrder; }

  private:
    std::vector<TFileListRow> FRows;
    QStringList FTitles;
    QColor FSortTint;
    int FSortColumn = -1;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
};

} // namespace zelvic::ui
