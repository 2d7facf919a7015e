/*
 * Lets the user tick folders in a tree and, behind a button, the file formats to look for in them.
 * The constructor builds the tree over the file system model with a checkable proxy on top,
 * restores the ticked formats from the settings and opens the way to the start folder. On OK,
 * accept() checks both choices, stores the formats and keeps the ticked folders, which AddFolder()
 * then hands to its caller.
 */
#include "ui/AddFolderForm.h"

#include "app/SettingKeys.h"
#include "base/Ascii.h"
#include "ui/CheckableFolderModel.h"
#include "ui/QtText.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

namespace zelvic::ui {

// The order of this table is the order of the rows in FormatsList, and accept() finds a row's
// masks by its index, so the two must stay in step. Masks have to be upper case, because the
// stored setting is converted to upper case before they are looked up in it. A FormatString of 0
// means that Name is shown instead.
const std::vector<TFolderFormatGroup>& FolderFormatGroups() {
    static const std::vector<TFolderFormatGroup> groups = {
        {1, "", "*.MP3;*.MP2"}, {2, "", "*.FLAC;*.FLA"},  {3, "", "*.M4A;*.M4P;*.MP4;*.M4B"},
        {6, "", "*.MPC;*.MP+"}, {7, "", "*.OGG"},         {8, "", "*.WMA"},
        {10, "", "*.APE"},      {12, "", "*.WAV;*.WAVE"}, {13, "", "*.WV;*.WVC"},
        {0, "AAC", "*.AAC"},
    };
    return groups;
}

namespace {

// "*.mp3, *.mp2" for "*.MP3;*.MP2".
QString MaskText(const char* masks) {
    return ToQ(text::LowerAscii(masks)).split(QLatin1Char(';')).join(QStringLiteral(", "));
}

} // namespace

TAddFolderForm::TAddFolderForm(QWidget* parent, const QString& startFolder, TErrorBox errorBox)
    : TUIBaseForm("AddFolderForm", true, parent), FErrorBox(std::move(errorBox)) {
    auto* header = new QLabel(this);
    header->setObjectName(QStringLiteral("HeaderLabel"));
    header->setWordWrap(true);

    FFolders = new QFileSystemModel(this);
    FFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FFolders->setReadOnly(true);
    FFolders->setRootPath(QStringLiteral("/"));
    Checks = new TCheckableFolderModel(this);
    Checks->setSourceModel(FFolders);
    FolderTree = new QTreeView(this);
    FolderTree->setObjectName(QStringLiteral("FolderTree"));
    FolderTree->setModel(Checks);
    FolderTree->setHeaderHidden(true);
    // Column 0 holds the folder names; the model's other columns are not wanted here.
    for (int c = 1; c < FFolders->columnCount(); ++c)
        FolderTree->hideColumn(c);
    FolderTree->setUniformRowHeights(true);
    // Deep folders scroll sideways rather than lose their names.
    FolderTree->header()->setStretchLastSection(false);
    FolderTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(FolderTree, &QTreeView::expanded, this, [this] {
        // The resize waits for the next turn of the event loop, when the tree has dealt with the
        // expansion.
        QTimer::singleShot(0, this, [this] { FolderTree->resizeColumnToContents(0); });
    });

    FFormatsLabel = new QLabel(this);
    FFormatsLabel->setObjectName(QStringLiteral("FormatsLabel"));
    FormatsList = new QListWidget(this);
    FormatsList->setObjectName(QStringLiteral("FormatsList"));
    const std::string stored =
        text::UpperAscii(ACGlobal().Reg().GetString(setting::kAddFolderFormats));
    for (const auto& g : FolderFormatGroups()) {
        const QString name = g.FormatString ? FormatName(g.FormatString) : ToQ(g.Name);
        auto* item = new QListWidgetItem(
            name + QStringLiteral(" (") + MaskText(g.Masks) + QStringLiteral(")"), FormatsList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // A group is ticked only if its whole mask string occurs in the setting:
        // "*.MP3;*.MP2;*.OGG;" ticks the MP3 and Ogg rows, while "*.MP3;" alone ticks nothing.
        item->setCheckState(stored.find(g.Masks) != std::string::npos ? Qt::Checked
                                                                      : Qt::Unchecked);
    }
    // Wide enough for its longest row.
    FormatsList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FormatsList->setMinimumWidth(FormatsList->sizeHintForColumn(0) + 2 * FormatsList->frameWidth() +
                                 8);
    FFormatsLabel->hide();
    FormatsList->hide();

    ShowAdvancedButton = new QPushButton(this);
    ShowAdvancedButton->setObjectName(QStringLiteral("ShowAdvancedButton"));
    connect(ShowAdvancedButton, &QPushButton::clicked, this, &TAddFolderForm::ToggleAdvanced);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("OKButton"));
    auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TAddFolderForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TAddFolderForm::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    auto* lists = new QHBoxLayout;
    lists->addWidget(FolderTree, 1);
    auto* formats = new QVBoxLayout;
    formats->addWidget(FFormatsLabel);
    formats->addWidget(FormatsList);
    lists->addLayout(formats, 0);
    layout->addLayout(lists, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ShowAdvancedButton);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    resize(760, 540);
    FinishCreate();
    ShowAdvancedButton->setText(MiscText(24));

    // Open the way to the start folder, and show it at the top once the tree has read
    // the folder above it.
    const QModelIndex start = Checks->mapFromSource(FFolders->index(startFolder));
    if (start.isValid()) {
        // The loop climbs from the parent to the root, where parent() returns an invalid index and
        // ends it.
        for (QModelIndex i = start.parent(); i.isValid(); i = i.parent())
            FolderTree->expand(i);
        FolderTree->expand(start);
        FolderTree->setCurrentIndex(start);
        // Folders above it are read in the background and push it down as they come:
        // for a moment after opening, it is brought back to the top each time.
        auto opened = std::make_shared<QElapsedTimer>();
        opened->start();
        connect(Checks, &QAbstractItemModel::rowsInserted, this, [this, startFolder, opened] {
            // After two seconds the slot does nothing, so folders that load later no longer pull
            // the view away from where the user has scrolled.
            if (opened->elapsed() > 2000) return;
            QTimer::singleShot(0, this, [this, startFolder] {
                // The index is looked up again each time, since rows inserted in the meantime can
                // make an older one point elsewhere.
                const QModelIndex i = Checks->mapFromSource(FFolders->index(startFolder));
                if (i.isValid()) FolderTree->scrollTo(i, QAbstractItemView::PositionAtTop);
                FolderTree->resizeColumnToContents(0);
            });
        });
    }
}

TAddFolderForm::~TAddFolderForm() = default;

void TAddFolderForm::ToggleAdvanced() {
    // The constructor leaves the list hidden with text 24 on the button, which matches FAdvanced
    // being false.
    FAdvanced = !FAdvanced;
    FFormatsLabel->setVisible(FAdvanced);
    FormatsList->setVisible(FAdvanced);
    ShowAdvancedButton->setText(MiscText(FAdvanced ? 25 : 24));
}

// Both failed checks return before the base class is called, so the dialog stays open with its
// ticks and nothing is stored.
void TAddFolderForm::accept() {
    if (Checks->Checks().Empty()) {
        FErrorBox(this, MiscText(31));
        return;
    }
    std::string masks;
    // Ticks count even while the list is hidden, so formats restored from the settings apply
    // without opening the advanced part. MP3 and Ogg together give "*.MP3;*.MP2;*.OGG;", the form
    // the constructor reads back.
    for (int i = 0; i < FormatsList->count(); ++i)
        if (FormatsList->item(i)->checkState() == Qt::Checked)
            masks += std::string(FolderFormatGroups()[static_cast<std::size_t>(i)].Masks) + ";";
    if (masks.empty()) {
        // Nothing would be found: say so rather than add nothing.
        FErrorBox(this, MiscText(212));
        return;
    }
    ACGlobal().Reg().SetString(setting::kAddFolderFormats, masks);
    // The sources come from the tree's ticks alone; the chosen masks go into the setting.
    FSources = Checks->Checks().Sources();
    TUIBaseForm::accept();
}

// Returns nothing when the dialog is cancelled. The tree starts at the music folder, or at the
// home folder if that does not exist.
std::optional<std::vector<TAddSource>> TAddFolderForm::AddFolder(QWidget* parent) {
    const QString music = ToQ(ACGlobal().Paths().MusicFolder.string());
    const QString start = QDir(music).exists() ? music : QDir::homePath();
    TAddFolderForm form(parent, start, [](QWidget* p, const QString& text) {
        QMessageBox::critical(p, p->windowTitle(), text);
    });
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    return form.Sources();
}

} // namespace zelvic::ui
