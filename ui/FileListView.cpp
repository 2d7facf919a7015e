/*
 * Shows the file list, paints a hint while it is empty, and turns dropped files into a signal. A
 * drop is decoded into local path names and emitted; the view adds no rows itself, so whoever
 * receives the signal must do so. The constructor sets the look and the selection and drop
 * behaviour, while a private delegate decides row height and how long texts are shortened.
 */
#include "ui/FileListView.h"

#include "ui/QtText.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QUrl>
#include <cstdlib>

namespace zelvic::ui {

// Works on raw bytes with no character set conversion, so a path that is not valid UTF-8 keeps its
// exact bytes. Trimming removes the carriage return of CRLF line ends; blank lines, "#" comments
// and other schemes are skipped.
std::vector<std::string> FileNamesFromUriList(const QByteArray& uriList) {
    std::vector<std::string> names;
    for (QByteArray line : uriList.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (!line.toLower().startsWith("file://")) continue;
        QByteArray rest = line.mid(7);
        // "file:///path" or "file://localhost/path"; another host is not ours.
        const qsizetype slash = rest.indexOf('/');
        if (slash < 0) continue;
        const QByteArray host = rest.left(slash);
        if (!host.isEmpty() && host.toLower() != "localhost") continue;
        const QByteArray path = QByteArray::fromPercentEncoding(rest.mid(slash));
        if (!path.isEmpty()) names.push_back(path.toStdString());
    }
    return names;
}

// The raw list wins when it is there, even if it yields no names; Qt's parsed URLs serve only data
// without that format.
std::vector<std::string> DroppedFileNames(const QMimeData& data) {
    const QString uriList = QStringLiteral("text/uri-list");
    if (data.hasFormat(uriList)) return FileNamesFromUriList(data.data(uriList));
    std::vector<std::string> names;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) names.push_back(PathFromQ(url.toLocalFile()));
    return names;
}

namespace {

// Rows with a little air; paths lose their middle when too long, other texts their end.
class TFileListDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 6);
    }

  protected:
    // Replaces the view's own elide mode per cell. The column is the model's, so the path keeps
    // its middle elision when the user moves the header sections.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = index.column() == 0 ? Qt::ElideMiddle : Qt::ElideRight;
    }
};

} // namespace

TFileListView::TFileListView(QWidget* parent) : QTreeView(parent) {
    // The view does not take ownership of a delegate, so the parent passed here is what deletes
    // it.
    setItemDelegate(new TFileListDelegate(this));
    // Every second row stands out, also where the style's two colours are almost one.
    QPalette p = palette();
    const QColor base = p.color(QPalette::Base);
    // Lightness runs from 0 to 255. A base of 255 with an alternate of 250 differs by only 5, so
    // the alternate becomes the base darkened to about 240.
    if (std::abs(base.lightness() - p.color(QPalette::AlternateBase).lightness()) < 10)
        p.setColor(QPalette::AlternateBase, base.darker(106));
    setPalette(p);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets the view measure one row and use that height for all, which keeps long lists fast but
    // requires rows of equal height.
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    viewport()->setAcceptDrops(true);
    setTextElideMode(Qt::ElideMiddle);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(true);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TFileListView::SetEmptyTexts(const QString& caption, const QString& description) {
    FNoFilesCaption = caption;
    FNoFilesDesc = description;
    viewport()->update();
}

void TFileListView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    // A view without a model counts as empty too and gets the hint.
    if (model() && model()->rowCount() > 0) return;
    QPainter p(viewport());
    const QRect area = viewport()->rect().adjusted(20, 20, -20, -20);
    if (area.width() <= 0 || area.height() <= 0) return;
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    p.setFont(big);
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    QRect used;
    p.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, FNoFilesCaption, &used);
    p.setFont(font());
    // The caption may wrap, so its measured height places the description: a caption 40 high puts
    // it 50 below the top of the area.
    const QRect rest = area.adjusted(0, used.height() + 10, 0, 0);
    p.drawText(rest, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, FNoFilesDesc);
}

// Accepted whatever the data is, without asking the model; the sorting out happens at the drop.
void TFileListView::dragEnterEvent(QDragEnterEvent* event) {
    event->acceptProposedAction();
}

void TFileListView::dragMoveEvent(QDragMoveEvent* event) {
    event->acceptProposedAction();
}

// The base class is not called, so Qt never asks the model to insert the dropped data.
void TFileListView::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    if (event->mimeData()) DropData(*event->mimeData());
}

void TFileListView::DropData(const QMimeData& mime) {
    auto names = DroppedFileNames(mime);
    // A drop without any local file ends here silently.
    if (!names.empty()) Q_EMIT FilesDropped(std::move(names));
}

} // namespace zelvic::ui
