#pragma once

#include "engine/FileListReader.h"

#include <QIcon>
#include <QIdentityProxyModel>
#include <QString>
#include <functional>
#include <set>
#include <vector>

namespace zelvic::ui {

// The check states of a folder tree, kept by path so that folders not yet read take
// part: checking a folder checks its whole subtree; a folder is mixed when something
// below it is checked but not all of it, and checked when all its children are (as the
// children function names them).
class TFolderChecks {
  public:
    using TChildren = std::function<std::vector<QString>(const QString& folder)>;

    explicit TFolderChecks(TChildren children) : FChildren(std::move(children)) {}

    Qt::CheckState State(const QString& folder) const;
    void SetChecked(const QString& folder, bool checked);
    bool Empty() const { return FChecked.empty(); }

    // What to scan, in tree order: each checked folder with all its subfolders. A
    // mixed folder adds nothing of its own: ticking one album must not bring the
    // loose files of the folders above it.
    std::vector<TAddSource> Sources() const;

  private:
    bool CheckedOrBelowChecked(const QString& folder) const;
    bool HasCheckedBelow(const QString& folder) const;
    void DropBelow(const QString& folder);
    void Normalize(QString folder);

    TChildren FChildren;
    // Folders checked with everything below them; none lies below another.
    std::set<QString> FChecked;
};

// A folder tree with tri-state check boxes over a folder model (the view's source).
class TCheckableFolderModel : public QIdentityProxyModel {
    Q_OBJECT
  public:
    explicit TCheckableFolderModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const TFolderChecks& Checks() const { return FChecks; }
    // The folder of an index.
    QString FolderPath(const QModelIndex& index) const;

  private:
    TFolderChecks FChecks;
    // Every row is a folder: one icon, not a look-up per folder.
    QIcon FFolderIcon;
};

} // namespace zelvic::ui
