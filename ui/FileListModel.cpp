/*
 * Holds the rows behind the file list and tells the attached views about each change. Display,
 * alignment, tooltip and tint are worked out from the row when a view asks, so nothing is cached
 * per cell. Sorting physically reorders the rows and moves the persistent indexes along with them.
 * Changes to the rows sit between the begin and end calls or layout signals that Qt's model
 * protocol demands, and views lose track of their rows if one is left out.
 */
#include "ui/FileListModel.h"

#include "app/ACGlobal.h"
#include "ui/QtText.h"

#include <QLocale>
#include <QPalette>
#include <algorithm>
#include <numeric>

namespace zelvic::ui {

namespace {

// An unchecked cast: callers must have tested the column against flcColumnCount first.
TFileListColumn Column(int column) {
    return static_cast<TFileListColumn>(column);
}

QString SizeDisplay(std::uint64_t bytes) {
    const TSizeValue v = SizeValue(bytes);
    // The user's decimal separator.
    return QLocale().toString(v.Value, 'f', 2) + QLatin1Char(' ') + QLatin1String(v.Unit);
}

} // namespace

// The order must match TFileListColumn, because headerData and setHeaderData use the column number
// as the index into this list.
TFileListModel::TFileListModel(QObject* parent) : QAbstractTableModel(parent) {
    // Until the language file names them.
    FTitles = {QStringLiteral("Filename"), QStringLiteral("Artist"), QStringLiteral("Title"),
               QStringLiteral("Album"),    QStringLiteral("Length"), QStringLiteral("Bitrate"),
               QStringLiteral("Size"),     QStringLiteral("Format")};
}

// A valid parent means a view is asking for the children of a cell; the table is flat, so there
// are none.
int TFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TFileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : flcColumnCount;
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= flcColumnCount)
        return {};
    const TFileListRow& row = FRows[static_cast<std::size_t>(index.row())];
    const TFileListColumn column = Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // Size bypasses RowText so that the number follows the user's locale: 1.5 shows as "1.50"
        // or "1,50" before its unit.
        if (column == flcSize) return SizeDisplay(row.Size);
        return OneLine(ToQ(RowText(row, column)));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(
            (IsNumberColumn(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    // Only the file name has a tooltip; when reading the file failed, the error follows on a
    // second line.
    case Qt::ToolTipRole:
        if (column != flcFilename) return {};
        return row.ReadError.empty()
                   ? ToQ(row.Filename)
                   : ToQ(row.Filename) + QStringLiteral("\n") + ToQ(row.ReadError);
    case Qt::BackgroundRole:
        // FSortColumn is -1 until the first sort, which matches no column, so an unsorted list has
        // no tint.
        if (index.column() != FSortColumn) return {};
        return FSortTint;
    default:
        return {};
    }
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= flcColumnCount) return {};
    if (role == Qt::DisplayRole) return FTitles[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (IsNumberColumn(Column(section)) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

// Edit and display role write the same single title; other roles are refused.
bool TFileListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                   int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= flcColumnCount ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    FTitles[section] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

// Sorts row numbers first and moves the rows once afterwards, so long rows are not shuffled during
// the sort. An invalid column leaves the list and its sort state untouched.
void TFileListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= flcColumnCount) return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> permutation(FRows.size());
    std::iota(permutation.begin(), permutation.end(), 0);
    const TFileListColumn c = Column(column);
    // Descending order flips the test instead of reversing the result. Equal rows give false both
    // ways, so the stable sort keeps their order in either direction.
    const auto ordered = [order](int r) { return order == Qt::AscendingOrder ? r < 0 : r > 0; };
    if (IsNumberColumn(c)) {
        std::stable_sort(permutation.begin(), permutation.end(), [&](int a, int b) {
            return ordered(CompareRows(FRows[static_cast<std::size_t>(a)],
                                       FRows[static_cast<std::size_t>(b)], c));
        });
    } else {
        // Each text's key once, not once per comparison.
        std::vector<std::u32string> keys;
        keys.reserve(FRows.size());
        for (const auto& r : FRows)
            keys.push_back(TACGlobal::NaturalSortKey(RowText(r, c)));
        std::stable_sort(permutation.begin(), permutation.end(), [&](int a, int b) {
            return ordered(TACGlobal::CompareSortKeys(keys[static_cast<std::size_t>(a)],
                                                      keys[static_cast<std::size_t>(b)]));
        });
    }
    std::vector<TFileListRow> sorted;
    sorted.reserve(FRows.size());
    // The inverse of the permutation: {2, 0, 1} gives {1, 2, 0}, so an index on old row 2 moves to
    // row 0.
    std::vector<int> newRowOf(FRows.size());
    for (std::size_t i = 0; i < permutation.size(); ++i) {
        newRowOf[static_cast<std::size_t>(permutation[i])] = static_cast<int>(i);
        // The rows are moved from here, so FRows must not be read again until the sorted list
        // replaces it.
        sorted.push_back(std::move(FRows[static_cast<std::size_t>(permutation[i])]));
    }
    FRows = std::move(sorted);
    // The selection and the current row follow their rows.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from)
        to.append(index(newRowOf[static_cast<std::size_t>(i.row())], i.column()));
    changePersistentIndexList(from, to);
    const int previous = FSortColumn;
    // Set before layoutChanged, so that a view repainting on that signal already gets the new tint
    // column.
    FSortColumn = column;
    FSortOrder = order;
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // The tint moves with the sort column.
    if (previous != column && !FRows.empty()) {
        // After the very first sort there is no previous column, and only the new one is
        // announced. An empty list has no cells to announce.
        const int last = rowCount() - 1;
        if (previous >= 0) Q_EMIT dataChanged(index(0, previous), index(last, previous));
        Q_EMIT dataChanged(index(0, column), index(last, column));
    }
}

// New rows go at the end whatever the sort column; they take their sorted place only with the next
// sort. The last row number given to Qt is inclusive: 3 rows added to 10 are announced as 10 to
// 12.
void TFileListModel::AppendRows(std::vector<TFileListRow> rows) {
    if (rows.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    FRows.insert(FRows.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    endInsertRows();
}

// Both removal paths below need the numbers ascending, unique and within the list, so these three
// steps come first.
void TFileListModel::RemoveRows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](int r) { return r < 0 || r >= rowCount(); }),
               rows.end());
    // Many scattered rows: one pass over the list, not one per run of neighbours.
    if (rows.size() > 256) {
        beginResetModel();
        std::vector<TFileListRow> kept;
        kept.reserve(FRows.size() - rows.size());
        std::size_t next = 0;
        for (std::size_t i = 0; i < FRows.size(); ++i) {
            // Both sequences ascend, so one cursor into the numbers is enough.
            if (next < rows.size() && static_cast<std::size_t>(rows[next]) == i) {
                ++next;
                continue;
            }
            kept.push_back(std::move(FRows[i]));
        }
        FRows = std::move(kept);
        endResetModel();
        return;
    }
    // From the end, one run of neighbours at a time.
    auto end = rows.end();
    // With {2, 3, 7}, row 7 goes first, then rows 2 to 3 in one step. Working from the end keeps
    // the smaller numbers valid while rows disappear.
    while (end != rows.begin()) {
        auto start = end - 1;
        while (start != rows.begin() && *(start - 1) == *start - 1)
            --start;
        const int first = *start, last = *(end - 1);
        beginRemoveRows({}, first, last);
        FRows.erase(FRows.begin() + first, FRows.begin() + last + 1);
        endRemoveRows();
        end = start;
    }
}

// The sort column and order survive, so rows added later show the same tinted column.
void TFileListModel::Clear() {
    beginResetModel();
    FRows.clear();
    endResetModel();
}

} // namespace zelvic::ui
