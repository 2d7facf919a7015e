/*
 * Keeps a set of ticked folder paths and shows it as tri-state check boxes on a file system tree.
 * data() asks State() for a row's box by path; setData() passes a tick to SetChecked() and then
 * announces the rows whose box may differ. The set holds just the topmost ticked folder of a
 * subtree: ticking drops the entries below and may merge siblings into their parent, while
 * unticking splits a ticked ancestor into its other children. Sources() turns the set into scan
 * entries.
 */
#include "ui/CheckableFolderModel.h"

#include "ui/QtText.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QStyle>
#include <algorithm>

namespace zelvic::ui {

namespace {

const QString kRoot = QStringLiteral("/");

// Strictly below, at any depth. The slash after the prefix must be there, so "/a/bc" is not below
// "/a/b"; the root needs its own case because it already ends in a slash.
bool IsBelow(const QString& path, const QString& folder) {
    if (folder == kRoot) return path != kRoot && path.startsWith(kRoot);
    return path.size() > folder.size() + 1 && path.startsWith(folder) &&
           path[folder.size()] == QLatin1Char('/');
}

// The folder above path; empty for the root.
QString Parent(const QString& path) {
    if (path == kRoot || path.isEmpty()) return {};
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? kRoot : path.left(slash);
}

// Tree order: folder by folder, names without regard to case.
bool TreeOrder(const QString& a, const QString& b) {
    // Comparing name by name keeps a subtree together: as plain text "/a-b" would sort before
    // "/a/c", but here "a" meets "a-b" and "/a/c" comes first. The exact comparison separates
    // names that differ in case alone.
    const QStringList pa = a.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList pb = b.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < std::min(pa.size(), pb.size()); ++i) {
        const int c = pa[i].compare(pb[i], Qt::CaseInsensitive);
        if (c != 0) return c < 0;
        const int exact = pa[i].compare(pb[i]);
        if (exact != 0) return exact < 0;
    }
    return pa.size() < pb.size();
}

} // namespace

bool TFolderChecks::CheckedOrBelowChecked(const QString& folder) const {
    for (QString f = folder; !f.isEmpty(); f = Parent(f))
        if (FChecked.count(f)) return true;
    return false;
}

bool TFolderChecks::HasCheckedBelow(const QString& folder) const {
    const QString from = folder == kRoot ? kRoot : folder + QLatin1Char('/');
    // The set is sorted as plain text, so paths starting with "/a/" stand in one run from
    // lower_bound on, and the first path without that prefix ends the search.
    for (auto it = FChecked.lower_bound(from); it != FChecked.end(); ++it) {
        if (IsBelow(*it, folder)) return true;
        if (!it->startsWith(from)) break;
    }
    return false;
}

Qt::CheckState TFolderChecks::State(const QString& folder) const {
    if (CheckedOrBelowChecked(folder)) return Qt::Checked;
    return HasCheckedBelow(folder) ? Qt::PartiallyChecked : Qt::Unchecked;
}

void TFolderChecks::DropBelow(const QString& folder) {
    for (auto it = FChecked.begin(); it != FChecked.end();)
        it = IsBelow(*it, folder) ? FChecked.erase(it) : std::next(it);
}

// A folder whose children are all checked is checked itself.
void TFolderChecks::Normalize(QString folder) {
    while (!folder.isEmpty()) {
        const auto children = FChildren(folder);
        // With no children the test below would pass for nothing and tick the folder, for example
        // when its listing comes back empty.
        if (children.empty()) return;
        for (const auto& c : children)
            if (!FChecked.count(c)) return;
        DropBelow(folder);
        FChecked.insert(folder);
        folder = Parent(folder);
    }
}

void TFolderChecks::SetChecked(const QString& folder, bool checked) {
    if (checked) {
        // Already covered by its own entry or an ancestor's; another entry would break the rule
        // that none lies below another.
        if (CheckedOrBelowChecked(folder)) return;
        DropBelow(folder);
        FChecked.insert(folder);
        Normalize(Parent(folder));
        return;
    }
    DropBelow(folder);
    // If the folder was an entry itself, no ancestor can be one, so there is nothing to split.
    if (FChecked.erase(folder)) return;
    // Below a checked folder: that folder gives way to its other children, level by
    // level down to the one unchecked.
    QString top;
    for (QString f = Parent(folder); !f.isEmpty(); f = Parent(f))
        if (FChecked.count(f)) top = f;
    if (top.isEmpty()) return;
    FChecked.erase(top);
    // With "/m" ticked, holding a and b, and a holding x and y, unticking "/m/a/x" removes "/m",
    // adds "/m/b", steps into "/m/a", adds "/m/a/y" and stops at x.
    for (QString level = top; level != folder;) {
        QString next;
        for (const auto& c : FChildren(level)) {
            if (c == folder || IsBelow(folder, c))
                next = c;
            else
                FChecked.insert(c);
        }
        if (next.isEmpty()) return; // the tree no longer shows the way down
        level = next;
    }
}

std::vector<TAddSource> TFolderChecks::Sources() const {
    std::vector<QString> folders(FChecked.begin(), FChecked.end());
    std::sort(folders.begin(), folders.end(), TreeOrder);
    std::vector<TAddSource> sources;
    for (const auto& f : folders)
        sources.push_back({PathFromQ(f), TAddSource::akFolderTree});
    return sources;
}

TCheckableFolderModel::TCheckableFolderModel(QObject* parent)
    : QIdentityProxyModel(parent), FChecks([](const QString& folder) {
          // Read from the disk, as the tree shows them (no hidden folders): the tree reads
          // in the background and may not know all of them yet.
          std::vector<QString> children;
          const QDir d(folder);
          for (const QString& name : d.entryList(QDir::AllDirs | QDir::NoDotAndDotDot))
              children.push_back(d.absoluteFilePath(name));
          return children;
      }) {
    FFolderIcon = QIcon::fromTheme(QStringLiteral("folder"));
    if (FFolderIcon.isNull()) FFolderIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
}

QString TCheckableFolderModel::FolderPath(const QModelIndex& index) const {
    const auto* fs = qobject_cast<const QFileSystemModel*>(sourceModel());
    return fs ? fs->filePath(mapToSource(index)) : QString();
}

QVariant TCheckableFolderModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::CheckStateRole && index.column() == 0) return FChecks.State(FolderPath(index));
    if (role == Qt::DecorationRole && index.column() == 0) return FFolderIcon;
    return QIdentityProxyModel::data(index, role);
}

Qt::ItemFlags TCheckableFolderModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QIdentityProxyModel::flags(index);
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool TCheckableFolderModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != 0)
        return QIdentityProxyModel::setData(index, value, role);
    const auto state = static_cast<Qt::CheckState>(value.toInt());
    // Any state other than unchecked counts as a tick, so a partial value ticks the whole folder.
    FChecks.SetChecked(FolderPath(index), state != Qt::Unchecked);
    // Ancestors and the folders read below may have changed.
    for (QModelIndex up = index; up.isValid(); up = up.parent())
        Q_EMIT dataChanged(up, up, {Qt::CheckStateRole});
    // Visits the loaded rows below with an explicit stack. Folders without loaded rows need no
    // signal, since data() works out their state when it is asked.
    std::vector<QModelIndex> todo = {index};
    while (!todo.empty()) {
        const QModelIndex p = todo.back();
        todo.pop_back();
        const int rows = rowCount(p);
        if (rows == 0) continue;
        Q_EMIT dataChanged(this->index(0, 0, p), this->index(rows - 1, 0, p), {Qt::CheckStateRole});
        for (int r = 0; r < rows; ++r)
            todo.push_back(this->index(r, 0, p));
    }
    // Siblings along the way down take part when a checked folder gives way.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) {
        const int rows = rowCount(up);
        if (rows > 0)
            Q_EMIT dataChanged(this->index(0, 0, up), this->index(rows - 1, 0, up),
                               {Qt::CheckStateRole});
    }
    return true;
}

} // namespace zelvic::ui
