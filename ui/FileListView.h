#pragma once

#include <QByteArray>
#include <QString>
#include <QTreeView>
#include <string>
#include <vector>

class QMimeData;

namespace zelvic::ui {

// The local file names a drop carries, byte for byte as the system spells them (the
// URI list is decoded by hand: a name that is not UTF-8 survives); other addresses
// are left out.
std::vector<std::string> DroppedFileNames(const QMimeData& data);
// The same from the text of a URI list.
std::vector<std::string> FileNamesFromUriList(const QByteArray& uriList);

// The file list's view: a flat list with full-row, multiple selection, alternating
// rows and a header whose clicks sort. It accepts every drag; a drop hands over the
// file names it carries. While the list is empty it shows a caption and a short
// description of how to fill it.
class TFileListView : public QTreeView {
    Q_OBJECT
  public:
    explicit TFileListView(QWidget* parent = nullptr);

    void SetEmptyTexts(const QString& caption, const QString& description);
    // What a drop of data does (the drop event comes here).
    void DropData(const QMimeData& mime);

  Q_SIGNALS:
    void FilesDropped(std::vector<std::string> names);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    QString FNoFilesCaption;
    QString FNoFilesDesc;
};

} // namespace zelvic::ui
