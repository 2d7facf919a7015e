#pragma once

#include "engine/FileListReader.h"
#include "ui/UIBaseForm.h"

#include <functional>
#include <optional>
#include <vector>

class QFileSystemModel;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;

namespace zelvic::ui {

class TCheckableFolderModel;

// One row of the advanced format list: the name's format string (0: the name is
// given), the name, and its masks.
struct TFolderFormatGroup {
    int FormatString;
    const char* Name;
    const char* Masks;
};
const std::vector<TFolderFormatGroup>& FolderFormatGroups();

// The Add Folders dialog: a folder tree with tri-state check boxes and, in advanced
// mode, the formats to look for (kept in setting AddFolderFormats).
class TAddFolderForm : public TUIBaseForm {
    Q_OBJECT
  public:
    using TErrorBox = std::function<void(QWidget* parent, const QString& text)>;

    // startFolder is shown and opened; errorBox shows the dialog's complaints.
    TAddFolderForm(QWidget* parent, const QString& startFolder, TErrorBox errorBox);
    ~TAddFolderForm() override;

    // The dialog; on OK the folders to scan (the masks are then in the setting), else
    // nothing.
    static std::optional<std::vector<TAddSource>> AddFolder(QWidget* parent);

    // After OK: what to scan.
    const std::vector<TAddSource>& Sources() const { return FSources; }

    QTreeView* FolderTree;
    QListWidget* FormatsList;
    QPushButton* ShowAdvancedButton;
    TCheckableFolderModel* Checks;

  public Q_SLOTS:
    void accept() override;

  private:
    void ToggleAdvanced();

    QFileSystemModel* FFolders;
    QLabel* FFormatsLabel;
    TErrorBox FErrorBox;
    bool FAdvanced = false;
    std::vector<TAddSource> FSources;
};

} // namespace zelvic::ui
