/*
 * Builds the main window and carries files from being added to being converted. Sources queue up
 * and are read by one reader at a time; its rows pass through a locked buffer to the main thread
 * and into the list model. A conversion copies the rows into FFileList, plans the output names,
 * runs an encode thread under a modal progress dialog, and rebuilds FFileList from the results
 * before sources are deleted, outputs analysed and the summary shown. FReader and FEncodeThread
 * double as state: while they are set, UpdateActionStates holds back the actions that would clash
 * with them. User dialogs go through FDialogs.
 */
#include "ui/MainForm.h"

#include "app/ColumnLayout.h"
#include "app/SettingKeys.h"
#include "base/FileIO.h"
#include "engine/ConversionPlan.h"
#include "engine/EncoderCommand.h"
#include "engine/NamePattern.h"
#include "engine/OutputNaming.h"
#include "ui/EncodeWaitThread.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/GuiMain.h"
#include "ui/QtText.h"
#include "ui/QtTranslation.h"
#include "ui/TranscodeProgressForm.h"
#include "ui/UIBaseForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>

namespace zelvic::ui {

// The name is appended as it stands, so the base path has to end in a separator.
std::string RestartListFilename() {
    return ACGlobal().GetUserBasePath() + "restart-list";
}

// The names NUL-separated: a file name may hold any other character.
TFileStatus SaveRestartList(const std::vector<std::string>& files) {
    // Each name is closed by a NUL, the last one too: "a" and "bc" become the five bytes a, NUL,
    // b, c, NUL. TakeRestartList depends on that closing NUL.
    std::string text;
    for (const auto& f : files)
        text += f + '\0';
    return ReplaceFile(RestartListFilename(), [&](int fd) {
        return WriteAll(fd, text.data(), text.size(), "restart list");
    });
}

// Reads the list SaveRestartList wrote and removes the file, whether or not the read worked. No
// file, the case of an ordinary start, gives an empty list without a log entry; a failed read
// gives an empty list with a warning.
std::vector<std::string> TakeRestartList() {
    const std::string file = RestartListFilename();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    std::string text;
    const TFileStatus read = ReadSmallFile(file, 256u << 20, text);
    // Read once: a later start must not bring the list back again.
    std::filesystem::remove(file, ec);
    if (!read) {
        ACGlobal().Log("The list of the last start was lost: " + read.Error, TLogLevel::Warning);
        return {};
    }
    std::vector<std::string> files;
    // Cuts the text at the NULs. Empty names are skipped, and a tail without its NUL is dropped as
    // incomplete: "a", NUL, NUL, "b" gives just "a", since the second NUL closes an empty name and
    // nothing closes "b".
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\0', at);
        if (end == std::string::npos) break;
        if (end > at) files.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return files;
}

namespace fs = std::filesystem;

namespace {

// Widths of the columns before the user changes them.
constexpr int kDefaultWidths[flcColumnCount] = {270, 130, 160, 130, 60, 75, 75, 65};

// An icon of the desktop's theme, else the style's own. Drawn at least at the
// toolbar's size: an icon that only comes smaller would sit apart from the others.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
    // A theme without this icon gives a null icon; the style's standard icon then stands in.
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
    const QIcon icon = themed.isNull() ? QApplication::style()->standardIcon(fallback) : themed;
    constexpr int kToolbarIcon = 24;
    // actualSize tells the size the icon can really deliver for a 24 pixel request, which may be
    // smaller than asked. An icon that reaches the height is used untouched.
    if (icon.actualSize(QSize(kToolbarIcon, kToolbarIcon)).height() >= kToolbarIcon) return icon;
    // Some icons lack a small size but have a larger one. Asking for 64 pixels brings that up;
    // when even this is no taller than 24 there is nothing to scale down from and the icon stays
    // as it is.
    const QPixmap large = icon.pixmap(QSize(64, 64));
    if (large.height() <= kToolbarIcon) return icon;
    QIcon scaled;
    // The new icon holds both the 24 pixel copy and the larger picture, so uses at bigger sizes,
    // such as a window icon, still have the detail.
    scaled.addPixmap(
        large.scaled(kToolbarIcon, kToolbarIcon, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    scaled.addPixmap(large);
    return scaled;
}

// A button that shows an action: its text, tip and state follow the action's.
void LinkButton(QPushButton* button, QAction* action) {
    // Copies the action's state to the button. It runs once right away and then on each change of
    // the action, so code that enables, disables or renames the action need not know about the
    // button.
    auto follow = [button, action] {
        button->setText(action->text());
        button->setToolTip(action->toolTip());
        button->setEnabled(action->isEnabled());
    };
    follow();
    // The button is the context of this connection: it ends when the button is deleted, and the
    // captured pointer is not used after that.
    QObject::connect(action, &QAction::changed, button, follow);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

// An unset PATH gives an empty string; building a std::string from the null pointer getenv returns
// would be undefined.
std::string SearchPath() {
    const char* path = std::getenv("PATH");
    return path ? path : "";
}

// The text of a skip decision for the summary.
std::string SkipReasonText(TPlanDecision decision) {
    // Both ways of hitting a source file share one text. Decisions without a case of their own
    // fall to the general text 41.
    switch (decision) {
    case pdSkipIsSource:
    case pdSkipIsOtherSource:
        return FromQ(MiscText(209));
    case pdSkipSameName:
        return FromQ(MiscText(210));
    case pdSkipNameTooLong:
        return PlanSkipReason(decision);
    default:
        return FromQ(MiscText(41));
    }
}

} // namespace

// The order matters. Widgets are built on the actions, since the linked buttons and the toolbar
// take them over; translation needs both to exist, and the linked buttons pick up new action texts
// through the changed signal. Settings are loaded last because loading fills the widgets and calls
// FormatChanged, which touches nearly all of them.
TQRTMainForm::TQRTMainForm(IMainFormDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), FDialogs(dialogs),
      FTaskbar(QString::fromLatin1(kDesktopId) + QStringLiteral(".desktop")) {
    setObjectName(QStringLiteral("QRTMainForm"));
    const QIcon own = QIcon::fromTheme(QString::fromLatin1(kDesktopId));
    setWindowIcon(own.isNull() ? ThemeIcon("audio-x-generic", QStyle::SP_MediaVolume) : own);
    CreateActions();
    CreateWidgets();
    TranslateWindow(*this);
    LoadWindowSettings();
    FNoFilesCaption = MiscText(11);
    FNoFilesDesc = MiscText(12);
    FileList->SetEmptyTexts(FNoFilesCaption, FNoFilesDesc);
    resize(980, 640);
    ACGlobal().SetFormDimensions(FDimensions);
    UpdateHeaderInfo();
}

TQRTMainForm::~TQRTMainForm() {
    // A run still ending after a cancel, and the reader, are let go and waited for
    // before the window's parts go.
    delete FEncodeThread;
    FEncodeThread = nullptr;
    // The reader's callbacks lock FIncomingLock and write to FIncoming, so it has to be gone
    // before those members are destroyed.
    FReader.reset();
    // The override cursor belongs to the application, not to this window, and would otherwise stay
    // busy after the window is gone.
    SetBusyCursor(false);
}

// Qt keeps override cursors on a stack, so each set needs exactly one restore. The flag makes
// repeated calls harmless: three batches read in a row ask for the busy cursor three times, push
// it once, and the single restore at the end clears it.
void TQRTMainForm::SetBusyCursor(bool busy) {
    if (busy == FBusyCursor) return;
    FBusyCursor = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TQRTMainForm::CreateActions() {
    // Creates an action as a child of the window, which then owns it. An empty key sets no
    // shortcut, and a null run leaves the action without a slot.
    auto make = [this](QAction*& a, const char* name, QKeySequence key,
                       void (TQRTMainForm::*run)()) {
        a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) a->setShortcut(key);
        if (run) connect(a, &QAction::triggered, this, run);
    };
    make(AddDirectoryAction, "AddDirectoryAction", QKeySequence(Qt::CTRL | Qt::Key_Insert),
         &TQRTMainForm::AddDirectoryActionExecute);
    make(AddFilesAction, "AddFilesAction", QKeySequence(Qt::Key_Insert),
         &TQRTMainForm::AddFilesActionExecute);
    make(RemoveSelectedAction, "RemoveSelectedAction", QKeySequence(Qt::Key_Delete),
         &TQRTMainForm::RemoveSelectedActionExecute);
    make(AnalyseAction, "AnalyseAction", QKeySequence(Qt::ALT | Qt::Key_M),
         &TQRTMainForm::AnalyseActionExecute);
    make(PropertiesAction, "PropertiesAction", QKeySequence(Qt::CTRL | Qt::Key_P),
         &TQRTMainForm::PropertiesActionExecute);
    make(OptionsAction, "OptionsAction", QKeySequence(Qt::CTRL | Qt::Key_O),
         &TQRTMainForm::OptionsActionExecute);
    // These two get no slot here because the list they act on does not exist yet; CreateWidgets
    // connects them to it.
    make(SelectAllAction, "SelectAllAction", QKeySequence(Qt::CTRL | Qt::Key_A), nullptr);
    make(SelectNoneAction, "SelectNoneAction", {}, nullptr);
    make(MP3SettingsAction, "MP3SettingsAction", {}, &TQRTMainForm::MP3SettingsActionExecute);
    make(BrowseSaveToFolderAction, "BrowseSaveToFolderAction", {},
         &TQRTMainForm::BrowseSaveToFolderActionExecute);
    make(ConvertAction, "ConvertAction", {}, &TQRTMainForm::ConvertActionExecute);
    make(StopThreadAction, "StopThreadAction", {}, &TQRTMainForm::StopThreadActionExecute);
    make(MinimizeAction, "MinimizeAction", {}, &TQRTMainForm::MinimizeActionExecute);
    make(VisitWebAction, "VisitWebAction", {}, &TQRTMainForm::VisitWebActionExecute);

    AddDirectoryAction->setIcon(ThemeIcon("folder-new", QStyle::SP_FileDialogNewFolder));
    AddFilesAction->setIcon(ThemeIcon("document-open", QStyle::SP_DialogOpenButton));
    RemoveSelectedAction->setIcon(ThemeIcon("edit-delete", QStyle::SP_DialogDiscardButton));
    AnalyseAction->setIcon(ThemeIcon("edit-find", QStyle::SP_FileDialogContentsView));
    PropertiesAction->setIcon(ThemeIcon("document-properties", QStyle::SP_FileDialogInfoView));
    OptionsAction->setIcon(ThemeIcon("preferences-system", QStyle::SP_FileDialogDetailedView));
    VisitWebAction->setIcon(ThemeIcon("web-browser", QStyle::SP_DriveNetIcon));
    ConvertAction->setIcon(ThemeIcon("media-playback-start", QStyle::SP_MediaPlay));
}

void TQRTMainForm::CreateWidgets() {
    FToolBar = addToolBar(QString());
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    FToolBar->setMovable(false);
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    FToolBar->setIconSize(QSize(24, 24));
    // The toggle action would offer to hide the toolbar in the main window's context menu. Hidden,
    // it leaves the toolbar in place for good.
    FToolBar->toggleViewAction()->setVisible(false);
    FToolBar->addAction(AddDirectoryAction);
    FToolBar->addAction(AddFilesAction);
    FToolBar->addAction(RemoveSelectedAction);
    FToolBar->addSeparator();
    FToolBar->addAction(AnalyseAction);
    FToolBar->addAction(PropertiesAction);
    FToolBar->addAction(OptionsAction);
    // An empty widget that takes up the spare width and so pushes the action after it to the far
    // end of the toolbar.
    auto* spring = new QWidget(FToolBar);
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    FToolBar->addWidget(spring);
    FToolBar->addAction(VisitWebAction);
    // Shortcuts without a button work anywhere in the window.
    addAction(SelectAllAction);
    addAction(SelectNoneAction);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);

    FHeaderLabel = new QLabel(central);
    FHeaderLabel->setObjectName(QStringLiteral("HeaderInfoLabel"));
    layout->addWidget(FHeaderLabel);

    FModel = new TFileListModel(this);
    FileList = new TFileListView(central);
    FileList->setObjectName(QStringLiteral("FileList"));
    // Setting the model gives the view a new selection model. This has to come before the
    // connections to selectionModel() below, which would otherwise hang on one that is no longer
    // used.
    FileList->setModel(FModel);
    // The sorted column: the odd rows' colour, a shade deeper so that it shows on them.
    FModel->SetSortTint(FileList->palette().color(QPalette::AlternateBase).darker(104));
    FileList->setContextMenuPolicy(Qt::CustomContextMenu);
    for (int c = 0; c < flcColumnCount; ++c)
        FileList->header()->resizeSection(c, kDefaultWidths[c]);
    // Needs one entry per column from the start: the header menu and SaveColumns index it by
    // logical column without a check, even when no column file was loaded.
    FHiddenWidths.assign(std::begin(kDefaultWidths), std::end(kDefaultWidths));
    layout->addWidget(FileList, 1);
    // Dropped names may be files or folders; they are marked akDropped, unlike names picked in the
    // file dialog, which are marked akFile.
    connect(FileList, &TFileListView::FilesDropped, this, [this](std::vector<std::string> names) {
        std::vector<TAddSource> sources;
        for (auto& n : names)
            sources.push_back({std::move(n), TAddSource::akDropped});
        AddSources(std::move(sources));
    });
    connect(FileList->header(), &QHeaderView::sectionClicked, this, &TQRTMainForm::SortByColumn);
    connect(FileList->header(), &QHeaderView::customContextMenuRequested, this,
            &TQRTMainForm::ShowHeaderMenu);
    connect(FileList, &QWidget::customContextMenuRequested, this, &TQRTMainForm::ShowListMenu);
    connect(FileList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TQRTMainForm::UpdateHeaderInfo);
    // Appended rows are not connected here. TakeIncomingRows refreshes the header itself, once per
    // batch.
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, &TQRTMainForm::UpdateHeaderInfo);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TQRTMainForm::UpdateHeaderInfo);
    connect(SelectAllAction, &QAction::triggered, FileList, &QAbstractItemView::selectAll);
    connect(SelectNoneAction, &QAction::triggered, FileList, &QAbstractItemView::clearSelection);

    // The output panel.
    auto* panel = new QGroupBox(central);
    panel->setObjectName(QStringLiteral("OutputPanel"));
    auto* grid = new QGridLayout(panel);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    FSaveToFolderLabel = new QLabel(panel);
    FSaveToFolderLabel->setObjectName(QStringLiteral("SaveToFolderLabel"));
    SaveToFolderEdit = new QLineEdit(panel);
    SaveToFolderEdit->setObjectName(QStringLiteral("SaveToFolderEdit"));
    FSaveToFolderLabel->setBuddy(SaveToFolderEdit);
    FBrowseButton = new QPushButton(panel);
    FBrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    LinkButton(FBrowseButton, BrowseSaveToFolderAction);
    OutputToSameFolderCheckBox = new QCheckBox(panel);
    OutputToSameFolderCheckBox->setObjectName(QStringLiteral("OutputToSameFolderCheckBox"));
    auto* formatLabel = new QLabel(panel);
    formatLabel->setObjectName(QStringLiteral("OutputFormatLabel"));
    OutputFormatComboBox = new QComboBox(panel);
    OutputFormatComboBox->setObjectName(QStringLiteral("OutputFormatComboBox"));
    // ActiveEncoderMode works out the format from the list index alone, so the entries have to
    // stay in the order of EncoderFormats(); sorting or filtering the box would pick the wrong
    // encoder.
    for (const auto& f : EncoderFormats())
        OutputFormatComboBox->addItem(QString::fromUtf8(f.Name));
    formatLabel->setBuddy(OutputFormatComboBox);
    FEncoderOptionsButton = new QPushButton(panel);
    FEncoderOptionsButton->setObjectName(QStringLiteral("EncoderOptionsButton"));
    LinkButton(FEncoderOptionsButton, MP3SettingsAction);
    DescriptionLabel = new QLabel(panel);
    DescriptionLabel->setObjectName(QStringLiteral("DescriptionLabel"));
    DescriptionLabel->setTextFormat(Qt::PlainText);
    // The horizontal hint is ignored, so a long description cannot force the window wider.
    DescriptionLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    PostAnalyseCheckBox = new QCheckBox(panel);
    PostAnalyseCheckBox->setObjectName(QStringLiteral("PostAnalyseCheckBox"));
    // FormatChanged hides this box for some formats. Keeping its space stops the panel from
    // changing height when the format is switched.
    QSizePolicy keep = PostAnalyseCheckBox->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    PostAnalyseCheckBox->setSizePolicy(keep);
    ConvertButton = new QPushButton(panel);
    ConvertButton->setObjectName(QStringLiteral("ConvertButton"));
    ConvertButton->setIcon(ConvertAction->icon());
    ConvertButton->setIconSize(QSize(24, 24));
    ConvertButton->setMinimumHeight(44);
    ConvertButton->setMinimumWidth(150);
    QFont big = ConvertButton->font();
    big.setBold(true);
    ConvertButton->setFont(big);
    ConvertButton->setDefault(true);
    LinkButton(ConvertButton, ConvertAction);

    grid->addWidget(FSaveToFolderLabel, 0, 0);
    grid->addWidget(SaveToFolderEdit, 0, 1, 1, 2);
    grid->addWidget(FBrowseButton, 0, 3);
    grid->addWidget(OutputToSameFolderCheckBox, 1, 1, 1, 3);
    grid->addWidget(formatLabel, 2, 0);
    grid->addWidget(OutputFormatComboBox, 2, 1);
    grid->addWidget(FEncoderOptionsButton, 2, 2, Qt::AlignLeft);
    grid->addWidget(DescriptionLabel, 3, 1, 1, 3);
    grid->addWidget(PostAnalyseCheckBox, 4, 1, 1, 3);
    // Starts at row 2 in column 4 and spans three rows, so the button sits in the lower right
    // corner beside the format, description and analysis rows.
    grid->addWidget(ConvertButton, 2, 4, 3, 1, Qt::AlignRight | Qt::AlignBottom);
    // Column 2 is the one column with a stretch factor and takes the spare width: the folder edit,
    // which spans it, grows, while the browse button keeps its size.
    grid->setColumnStretch(2, 1);
    grid->setColumnMinimumWidth(3, 0);
    grid->setColumnMinimumWidth(4, 170);
    layout->addWidget(panel);
    setCentralWidget(central);

    connect(OutputToSameFolderCheckBox, &QCheckBox::toggled, this,
            [this] { UpdateActionStates(); });
    connect(OutputFormatComboBox, &QComboBox::currentIndexChanged, this,
            &TQRTMainForm::FormatChanged);

    // While files are read: how many so far, and a way to stop.
    FAddingLabel = new QLabel(this);
    FAddingLabel->setObjectName(QStringLiteral("AddingLabel"));
    FCancelAddButton = new QPushButton(this);
    FCancelAddButton->setObjectName(QStringLiteral("CancelAddButton"));
    connect(FCancelAddButton, &QPushButton::clicked, this, &TQRTMainForm::CancelAdding);
    statusBar()->addWidget(FAddingLabel, 1);
    statusBar()->addPermanentWidget(FCancelAddButton);
    FAddingLabel->hide();
    FCancelAddButton->hide();
    statusBar()->setSizeGripEnabled(true);
}

// Callers have to expect emUnknown: SaveWindowSettings then keeps the mode it had, FormatChanged
// shows no description and StartConversion gives up.
TEncoderMode TQRTMainForm::ActiveEncoderMode() const {
    return EncoderModeFromListIndex(OutputFormatComboBox->currentIndex());
}

// Fills the widgets from the stored settings. SaveWindowSettings is the counterpart, and a setting
// added to one belongs in the other.
void TQRTMainForm::LoadWindowSettings() {
    TACRegistryUnit& reg = ACGlobal().Reg();
    FSettings = LoadEncoderSettings(reg);
    SaveToFolderEdit->setText(ToQ(FSettings.SaveToFolder));
    {
        // Without the blocker a changed index would run FormatChanged here, in the middle of
        // loading. It runs once at the end instead.
        const QSignalBlocker quiet(OutputFormatComboBox);
        OutputFormatComboBox->setCurrentIndex(ListIndexOfEncoderMode(FSettings.ActiveMode));
    }
    OutputToSameFolderCheckBox->setChecked(FSettings.OutputToSameFolder);
    PostAnalyseCheckBox->setChecked(reg.GetBoolean(setting::kPostAnalyse));
    LoadColumns();
    // The titles follow the language, whatever the column file holds.
    TQtTranslatableWindow w(*this);
    ACGlobal().TM().TranslateColumnsByName(w, "QRTMainForm");
    // Makes up for the blocked signal. It is also needed when the stored mode is the one already
    // shown, because then the box would not have signalled anything.
    FormatChanged();
}

// Takes the widgets' values over into FSettings and stores them. Called before a run, after the
// encoder settings dialog and on closing. The folder is stored as typed; OutputFolder resolves "~"
// and relative names for the run alone.
void TQRTMainForm::SaveWindowSettings() {
    TACRegistryUnit& reg = ACGlobal().Reg();
    FSettings.SaveToFolder = PathFromQ(SaveToFolderEdit->text());
    FSettings.OutputToSameFolder = OutputToSameFolderCheckBox->isChecked();
    const TEncoderMode mode = ActiveEncoderMode();
    // Without a known mode the last good one stays stored.
    if (mode != emUnknown) FSettings.ActiveMode = mode;
    SaveEncoderSettings(FSettings, reg);
    reg.SetBoolean(setting::kPostAnalyse, PostAnalyseCheckBox->isChecked());
    SaveColumns();
}

void TQRTMainForm::LoadColumns() {
    const auto layout = LoadColumnLayout(ACGlobal().ColumnsFilename(), flcColumnCount);
    // Without a stored layout the widths and order set by CreateWidgets stay.
    if (!layout) return;
    QHeaderView* header = FileList->header();
    for (int c = 0; c < flcColumnCount; ++c) {
        const auto& e = layout->Columns[static_cast<std::size_t>(c)];
        const int width = e.Width > 0 ? e.Width : kDefaultWidths[c];
        // The width is remembered for hidden columns as well, so that the header menu can show
        // them again at their old size.
        FHiddenWidths[static_cast<std::size_t>(c)] = width;
        header->resizeSection(c, width);
        header->setSectionHidden(c, !e.Visible);
    }
    // Positions are filled from left to right. A section then moves from its place or further
    // right, which leaves the ones already placed alone. With A, B, C wanted at 2, 0, 1: B moves
    // to the front giving B A C, then C moves to 1 giving B C A, and A is already in place. Going
    // through the columns in logical order instead could shift sections placed earlier.
    for (int position = 0; position < flcColumnCount; ++position)
        for (int c = 0; c < flcColumnCount; ++c)
            if (layout->Columns[static_cast<std::size_t>(c)].Position == position)
                header->moveSection(header->visualIndex(c), position);
}

void TQRTMainForm::SaveColumns() {
    const QHeaderView* header = FileList->header();
    TColumnLayout layout;
    for (int c = 0; c < flcColumnCount; ++c) {
        TColumnLayoutEntry e;
        e.Position = header->visualIndex(c);
        // Qt gives 0 as the size of a hidden section. Stored as it is, LoadColumns would replace
        // it by the default width and the user's width would be lost.
        e.Visible = !header->isSectionHidden(c);
        // A hidden column keeps the width it had when it was shown.
        e.Width = e.Visible ? header->sectionSize(c) : FHiddenWidths[static_cast<std::size_t>(c)];
        layout.Columns.push_back(e);
    }
    const std::string file = ACGlobal().ColumnsFilename();
    // A failure is logged and no more: the window is usually saving on its way to closing or into
    // a run, and neither should stop for column widths.
    if (const TFileStatus s = SaveColumnLayout(file, layout); !s)
        ACGlobal().Log("Column layout not saved: " + s.Error, TLogLevel::Warning);
}

void TQRTMainForm::FormatChanged() {
    const TEncoderMode mode = ActiveEncoderMode();
    PostAnalyseCheckBox->setVisible(mode == emToMP3 || mode == emToFLAC);
    DescriptionLabel->setText(mode == emUnknown ? QString() : ToQ(Description(FSettings, mode)));
    UpdateActionStates();
}

// Shows the row and selection counts and then refreshes the actions. Code that changes rows or
// selection can call this alone; UpdateActionStates by itself is for changes of format, folder or
// run.
void TQRTMainForm::UpdateHeaderInfo() {
    const int rows = FModel->rowCount();
    if (rows > 0) {
        const int selected = static_cast<int>(FileList->selectionModel()->selectedRows().size());
        FHeaderLabel->setText(MiscText(45, {rows, selected}));
    } else {
        FHeaderLabel->setText(MiscText(21));
    }
    UpdateActionStates();
}

void TQRTMainForm::UpdateActionStates() {
    const int rows = FModel->rowCount();
    const auto selected = FileList->selectionModel()->selectedRows().size();
    // True for a cancelled run as well until ConversionDone clears the pointer, so the list
    // actions stay off until the work has really ended.
    const bool running = FEncodeThread != nullptr;
    RemoveSelectedAction->setEnabled(selected > 0 && !running);
    AnalyseAction->setEnabled(FDialogs.CanAnalyse() && rows > 0 && !running);
    // Stays available during a run, because PropertiesActionExecute reads the list model and
    // leaves FFileList alone.
    PropertiesAction->setEnabled(FDialogs.CanShowProperties() && selected == 1);
    OptionsAction->setEnabled(FDialogs.CanShowOptions() && !running);
    const TEncoderFormat* format = FindEncoderFormat(ActiveEncoderMode());
    MP3SettingsAction->setEnabled(FDialogs.CanShowEncoderOptions() && format &&
                                  format->HasSettings);
    // A run that is still ending, and rows still coming in, keep a new run back.
    ConvertAction->setEnabled(!running && !Adding());
    const bool beside = OutputToSameFolderCheckBox->isChecked();
    FSaveToFolderLabel->setEnabled(!beside);
    SaveToFolderEdit->setEnabled(!beside);
    BrowseSaveToFolderAction->setEnabled(!beside);
}

void TQRTMainForm::SortByColumn(int column) {
    // A click on the column already sorted upwards turns the order round; any other click sorts
    // upwards. Clicks on columns 2, 2, 2 and 0 give ascending, descending, ascending, ascending.
    const Qt::SortOrder order =
        FModel->SortColumn() == column && FModel->SortOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FModel->sort(column, order);
    QApplication::restoreOverrideCursor();
    FileList->header()->setSortIndicatorShown(true);
    FileList->header()->setSortIndicator(column, order);
}

void TQRTMainForm::ShowHeaderMenu(const QPoint& at) {
    QHeaderView* header = FileList->header();
    QMenu menu(this);
    // Counted before the entries are made, so that the one column left, at a count of 1, can be
    // locked against hiding.
    int visible = 0;
    for (int c = 0; c < flcColumnCount; ++c)
        visible += !header->isSectionHidden(c);
    for (int c = 0; c < flcColumnCount; ++c) {
        QAction* a = menu.addAction(FModel->headerData(c, Qt::Horizontal).toString());
        a->setCheckable(true);
        a->setChecked(!header->isSectionHidden(c));
        // The last visible column stays.
        a->setEnabled(header->isSectionHidden(c) || visible > 1);
        // Connected after setChecked, whose toggled signal would otherwise run this while the menu
        // is being built. The width is read before hiding, since a hidden section has size 0, and
        // set again after showing.
        connect(a, &QAction::toggled, this, [this, header, c](bool on) {
            if (!on) FHiddenWidths[static_cast<std::size_t>(c)] = header->sectionSize(c);
            header->setSectionHidden(c, !on);
            if (on) header->resizeSection(c, FHiddenWidths[static_cast<std::size_t>(c)]);
        });
    }
    menu.exec(header->viewport()->mapToGlobal(at));
}

void TQRTMainForm::ShowListMenu(const QPoint& at) {
    QMenu menu(this);
    // The menu borrows the window's actions without owning them, so they outlive it and bring
    // along the enabled state UpdateActionStates gave them.
    menu.addAction(AddDirectoryAction);
    menu.addAction(AddFilesAction);
    menu.addSeparator();
    menu.addAction(SelectAllAction);
    menu.addAction(SelectNoneAction);
    menu.addSeparator();
    menu.addAction(RemoveSelectedAction);
    menu.addAction(AnalyseAction);
    menu.addAction(PropertiesAction);
    menu.exec(FileList->viewport()->mapToGlobal(at));
}

std::vector<std::string> TQRTMainForm::SelectedPaths() const {
    QModelIndexList rows = FileList->selectionModel()->selectedRows();
    // The selection model gives the rows in the order they were selected; the paths should follow
    // the list as the user sees it.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<std::string> paths;
    for (const QModelIndex& i : rows)
        paths.push_back(FModel->Row(i.row()).Filename);
    return paths;
}

void TQRTMainForm::BuildFileList(bool selectionOnly) {
    // With selectionOnly and nothing selected the whole list is taken. That fits AnalyseAction,
    // which is enabled as soon as there are rows, selected or not.
    std::vector<std::string> paths = selectionOnly ? SelectedPaths() : std::vector<std::string>();
    if (paths.empty())
        for (const auto& r : FModel->Rows())
            paths.push_back(r.Filename);
    BuildToolFileList(paths, FFileList);
    // The folder each file was found in, for a run that keeps the folder structure.
    std::unordered_map<std::string, std::string> roots;
    // emplace keeps the first entry: when a file is listed twice with different roots, the upper
    // row decides. Rows without a root are left out, and with no roots at all the loop below ends
    // at once.
    for (const auto& r : FModel->Rows())
        if (!r.SourceRoot.empty()) roots.emplace(r.Filename, r.SourceRoot);
    for (std::size_t i = 0; i < FFileList.Count() && !roots.empty(); ++i)
        if (const auto it = roots.find(FFileList.Item(i).Filename); it != roots.end())
            FFileList.Item(i).SourceRoot = it->second;
}

// Describes the run, not the combo box: it uses FEncodeMode and FTotalFiles, so both have to be
// set before the caption is asked for. An unknown mode gives an empty name.
QString TQRTMainForm::GetFormatCaption(bool withCount) const {
    const TEncoderFormat* f = FindEncoderFormat(FEncodeMode);
    const QString name = f ? QString::fromUtf8(f->Caption) : QString();
    return withCount ? MiscText(3, {FTotalFiles, FromQ(name)}) : name;
}

// --- adding ---

bool TQRTMainForm::Adding() const {
    return FReader != nullptr;
}

void TQRTMainForm::AddSources(std::vector<TAddSource> sources) {
    // An empty batch, as from a cancelled file dialog, must not start a reader.
    if (sources.empty()) return;
    FPendingSources.push_back(std::move(sources));
    // With a reader at work the batch waits in the queue, and ReaderFinished starts it. Batches
    // are thus read one after the other and their rows arrive in the order they were added.
    if (!FReader) StartNextReader();
}

void TQRTMainForm::StartNextReader() {
    if (FPendingSources.empty()) return;
    std::vector<TAddSource> sources = std::move(FPendingSources.front());
    FPendingSources.pop_front();
    TACGlobal& g = ACGlobal();
    FReader = std::make_unique<TFileListReader>(std::move(sources),
                                                g.Reg().GetString(setting::kAddFolderFormats),
                                                g.Session().AllAudioFilesFilter());
    SetBusyCursor(true);
    // The counter is per batch: the status line begins at 0 again for the next one in the queue.
    FAddedRows = 0;
    FAddingLabel->setText(MiscText(206, {0}));
    FAddingLabel->show();
    FCancelAddButton->show();
    // FReader is set by now, so this turns the Convert action off until reading ends.
    UpdateActionStates();
    // The rows come over to the main thread; the reader goes on meanwhile.
    FReader->Start(
        [this](std::vector<TFileListRow> rows) {
            std::lock_guard<std::mutex> lock(FIncomingLock);
            for (auto& r : rows)
                FIncoming.push_back(std::move(r));
            // One pending call is enough, however many batches of rows come in before the main
            // thread gets round to it: three batches post one TakeIncomingRows, which finds them
            // all in FIncoming. Without the flag a fast reader would flood the event queue.
            if (FTakePosted) return;
            FTakePosted = true;
            QMetaObject::invokeMethod(
                this, [this] { TakeIncomingRows(); }, Qt::QueuedConnection);
        },
        [this](bool cancelled, const std::string& failure) {
            // Queued like the rows, because ReaderFinished touches widgets and destroys the reader
            // that is making this call.
            QMetaObject::invokeMethod(
                this, [this, cancelled, failure] { ReaderFinished(cancelled, failure); },
                Qt::QueuedConnection);
        });
}

// Moves waiting rows into the model, at most 1000 a turn, so that the window can paint and answer
// in between: 2500 waiting rows go in as 1000, 1000 and 500. The lock is held just for moving them
// out, not while the model works, which lets the reader go on.
void TQRTMainForm::TakeIncomingRows() {
    constexpr std::size_t kRowsPerTurn = 1000;
    std::vector<TFileListRow> rows;
    bool more = false;
    {
        std::lock_guard<std::mutex> lock(FIncomingLock);
        const std::size_t n = std::min(kRowsPerTurn, FIncoming.size());
        rows.assign(std::make_move_iterator(FIncoming.begin()),
                    std::make_move_iterator(FIncoming.begin() + static_cast<std::ptrdiff_t>(n)));
        FIncoming.erase(FIncoming.begin(), FIncoming.begin() + static_cast<std::ptrdiff_t>(n));
        more = !FIncoming.empty();
        // Set under the same lock as the buffer. While rows remain the flag stays true, because
        // the timer below is then the pending call; once it is false the next rows from the reader
        // post a new one.
        FTakePosted = more;
    }
    if (more) QTimer::singleShot(0, this, [this] { TakeIncomingRows(); });
    if (rows.empty()) return;
    FAddedRows += static_cast<int>(rows.size());
    FModel->AppendRows(std::move(rows));
    FAddingLabel->setText(MiscText(206, {FAddedRows}));
    UpdateHeaderInfo();
}

void TQRTMainForm::ReaderFinished(bool cancelled, const std::string& failure) {
    {
        // Rows still on their way come first.
        std::lock_guard<std::mutex> lock(FIncomingLock);
        // Large batches are taken over several turns of the event loop, so this notice can
        // overtake their last rows. It puts itself back in the queue until the buffer is empty.
        if (!FIncoming.empty()) {
            QTimer::singleShot(0, this,
                               [this, cancelled, failure] { ReaderFinished(cancelled, failure); });
            return;
        }
    }
    // Adding() tests this pointer. It has to be empty before StartNextReader sets a new one and
    // before UpdateHeaderInfo below, or Convert would stay disabled.
    FReader.reset();
    // CancelAdding has emptied the queue already; this drops batches that were added between the
    // cancel and the reader's end.
    if (cancelled) FPendingSources.clear();
    // The busy cursor, label and cancel button stay up from one batch to the next.
    if (!FPendingSources.empty()) {
        StartNextReader();
        return;
    }
    FAddingLabel->hide();
    FCancelAddButton->hide();
    SetBusyCursor(false);
    // New rows came in at the end: the list is put in order again.
    if (FModel->SortColumn() >= 0) FModel->sort(FModel->SortColumn(), FModel->SortOrder());
    UpdateHeaderInfo();
    if (!failure.empty()) FDialogs.Error(this, ToQ(failure));
    // Sent when the whole queue is done, not after each batch.
    Q_EMIT AddingFinished();
}

void TQRTMainForm::CancelAdding() {
    // The queue goes first, so that ReaderFinished finds nothing more to start. Cancel asks the
    // reader to stop; FReader stays set, and Convert off, until ReaderFinished has run.
    FPendingSources.clear();
    if (FReader) FReader->Cancel();
}

void TQRTMainForm::AddFilesActionExecute() {
    // "*.MP3 *.mp3 ..." : the dialog may compare letter case.
    QStringList masks;
    for (const QString& m :
         ToQ(ACGlobal().Session().AllAudioFilesFilter()).split(QLatin1Char(';'))) {
        if (m.isEmpty()) continue;
        // "*.mp3;*.flac" becomes "*.mp3 *.MP3 *.flac *.FLAC". A mask without letters, such as
        // "*.*", comes out twice, which removeDuplicates puts right.
        masks << m.toLower() << m.toUpper();
    }
    masks.removeDuplicates();
    const QString filter =
        MiscText(2) + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QStringLiteral(")");
    const QStringList files = FDialogs.OpenFiles(this, MiscText(208), filter);
    std::vector<TAddSource> sources;
    for (const QString& f : files)
        sources.push_back({PathFromQ(f), TAddSource::akFile});
    AddSources(std::move(sources));
}

void TQRTMainForm::AddDirectoryActionExecute() {
    if (auto sources = FDialogs.AddFolders(this)) AddSources(std::move(*sources));
}

void TQRTMainForm::RemoveSelectedActionExecute() {
    // The row numbers are collected before anything is removed, since removing rows changes both
    // the selection and the numbers. They come in the order of selection, not sorted.
    std::vector<int> rows;
    for (const QModelIndex& i : FileList->selectionModel()->selectedRows())
        rows.push_back(i.row());
    FModel->RemoveRows(std::move(rows));
    UpdateHeaderInfo();
}

void TQRTMainForm::AnalyseActionExecute() {
    // A disabled action does not trigger by itself; the check covers direct calls of this method.
    // It matters because BuildFileList refills FFileList, the list a running conversion works on.
    if (!AnalyseAction->isEnabled()) return;
    BuildFileList(true);
    std::vector<std::string> paths;
    FFileList.GetFileList(paths);
    FDialogs.Analyse(this, paths);
}

void TQRTMainForm::PropertiesActionExecute() {
    if (!PropertiesAction->isEnabled()) return;
    const auto paths = SelectedPaths();
    if (!paths.empty()) FDialogs.ShowProperties(this, paths.front());
}

void TQRTMainForm::OptionsActionExecute() {
    if (!OptionsAction->isEnabled()) return;
    TACGlobal& g = ACGlobal();
    // Three outcomes go on from here: an update closes the program, a new language offers a
    // restart, and anything else leaves the window as it is.
    const TOptionsRestart restart = FDialogs.ShowOptions(this);
    if (restart == orUpdate) {
        // An update installer was handed to the desktop: this program closes for it.
        FDialogs.Information(this, MiscText(54));
        close();
        return;
    }
    if (restart != orNewLanguage) return;
    // Later: the program goes on as it is, and closes as usual, asking first.
    if (!FDialogs.AskRestart(this)) {
        // closeEvent leaves out its question while a restart is pending, so the flag has to go
        // when the user declines.
        g.SetNeedsRestart(false);
        return;
    }
    // The new instance reads the settings and takes the list over from a file.
    std::vector<std::string> files;
    // Just the names are kept. The new instance adds them as single files in showEvent.
    for (const TFileListRow& row : FModel->Rows())
        files.push_back(row.Filename);
    const TFileStatus saved = SaveRestartList(files);
    // The order counts: the new instance reads the list and the settings as it starts, so both
    // have to be on disk before it is launched. A failure of either keeps it from being started.
    if (!saved || !g.Reg().SaveSettings() || !FDialogs.StartProgramAgain()) {
        if (!saved)
            g.Log("The list could not be kept for the restart: " + saved.Error, TLogLevel::Warning);
        std::error_code ec;
        // Left behind, the file would add this list to the next ordinary start.
        fs::remove(RestartListFilename(), ec);
        // Nothing is lost: this instance stays, the language applies at the next start.
        FDialogs.Error(this, MiscText(272));
        g.SetNeedsRestart(false);
        return;
    }
    close();
}

void TQRTMainForm::MP3SettingsActionExecute() {
    if (!MP3SettingsAction->isEnabled()) return;
    FDialogs.ShowEncoderOptions(this, ActiveEncoderMode(), FSettings);
    // The dialog works on FSettings directly. Saving also stores the folder, check boxes and
    // columns as they stand; FormatChanged then shows the description of the new settings.
    SaveWindowSettings();
    FormatChanged();
}

void TQRTMainForm::BrowseSaveToFolderActionExecute() {
    const QString chosen = FDialogs.ChooseFolder(this, MiscText(207), SaveToFolderEdit->text());
    // An empty answer means the user cancelled, and the folder in the edit stays.
    if (!chosen.isEmpty()) SaveToFolderEdit->setText(chosen);
}

void TQRTMainForm::MinimizeActionExecute() {
    // The progress dialog is a top-level window of its own, so minimising the main window alone
    // would not be enough.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->showMinimized();
}

void TQRTMainForm::VisitWebActionExecute() {
    FDialogs.OpenUrl(ACGlobal().GetAppSiteURL());
}

// --- the run ---

bool TQRTMainForm::OutputFolder(std::string& folder) {
    // False means the user gave no folder and the run should not start. True with an empty folder
    // means each output goes beside its source; otherwise the folder is absolute and ends in a
    // separator.
    folder.clear();
    if (OutputToSameFolderCheckBox->isChecked()) return true;
    QString text = SaveToFolderEdit->text().trimmed();
    if (text.isEmpty()) {
        // No folder given: the user picks one rather than the run guessing.
        text = FDialogs.ChooseFolder(this, MiscText(207), QDir::homePath());
        if (text.isEmpty()) return false;
        SaveToFolderEdit->setText(text);
    }
    // "~/Music" becomes the home folder plus "/Music". A form like "~other/x" is not expanded; it
    // counts as a relative name and lands under the home folder.
    if (text == QStringLiteral("~") || text.startsWith(QStringLiteral("~/")))
        text = QDir::homePath() + text.mid(1);
    // A relative name is taken from the home folder, never from wherever the program
    // happened to start.
    if (QDir::isRelativePath(text)) text = QDir::home().absoluteFilePath(text);
    // cleanPath resolves ".." and drops a trailing separator, which is then put back: "/a/b/../c/"
    // ends up as "/a/c/".
    folder = IncludeTrailingSeparator(PathFromQ(QDir::cleanPath(text)));
    return true;
}

void TQRTMainForm::ConvertActionExecute() {
    if (!ConvertAction->isEnabled()) return;
    SaveWindowSettings();
    BuildFileList(false);
    // Cleared here and not in StartConversion with the other result lists, because RunPreChecks is
    // handed this list first and its entries have to last until the summary.
    FSkippedList.clear();
    if (FFileList.Count() == 0) {
        FDialogs.Error(this, MiscText(10));
        return;
    }
    if (!FDialogs.RunPreChecks(this, FFileList, FSkippedList)) return;
    StartConversion();
}

// Plans and runs one conversion of FFileList. It returns after the progress dialog has closed, and
// on most of its early returns nothing has been written yet. ConvertActionExecute has to fill
// FFileList and FSkippedList beforehand.
void TQRTMainForm::StartConversion() {
    FAborted = false;
    FKeepsConverted = false;
    FErrorFileList.clear();
    FTagsNotHeld.clear();
    FAnalyseResultList.clear();
    TToolFileList list;
    list.CopyFromWithSkipCheck(FFileList);
    FEncodeMode = ActiveEncoderMode();
    if (FEncodeMode == emUnknown) return;
    std::string folder;
    if (!OutputFolder(folder)) return;
    FOutputFolder = folder;

    TACGlobal& g = ACGlobal();
    const TConflictPolicy policy =
        ConflictPolicyFromSetting(g.Reg().GetInteger(setting::kConflictingFilename, 1));
    TEncodeParams job = BuildEncodeParams(FSettings, FEncodeMode, folder, policy, &list,
                                          g.GetEncoderPaths(), SearchPath());
    // The checks that can turn the run down come before the folder is created and the thread
    // started, so that a refusal leaves nothing to undo.
    if (const std::string why = CheckCustomArguments(job); !why.empty()) {
        FDialogs.Error(this, ToQ(why));
        return;
    }
    ApplyRunSettings(g.Reg(), job);
    FRunVerified = job.VerifyOutputs;
    if (const std::string why = NamePatternProblem(job.NamePattern);
        !job.NamePattern.empty() && !why.empty()) {
        FDialogs.Error(this, MiscText(251, {why}));
        return;
    }
    // The plan decides every output name before anything runs: what would replace a
    // file the run needs is left out and listed with its reason.
    const auto plan = BuildConversionPlan(list, job);
    for (auto& item : PlanSkippedItems(plan, SkipReasonText))
        FSkippedList.push_back(std::move(item));
    FFileList.CopyFromWithSkipCheck(list);
    FTotalFiles = static_cast<int>(FFileList.Count());
    // With everything skipped there is nothing to run, but the summary still tells the reasons.
    if (FTotalFiles == 0) {
        ShowSummary();
        return;
    }
    std::error_code ec;
    FCreatedFolder.clear();
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        if (!FDialogs.Confirm(this, MiscText(14))) return;
        // Has to be asked before the folders are made, since afterwards no level is missing.
        // ConversionDone uses it as the limit up to which empty folders are removed again: for
        // /m/out/a, where /m exists, that is /m/out.
        FCreatedFolder = FirstMissingLevel(folder);
        fs::create_directories(folder, ec);
        if (!fs::is_directory(folder, ec)) {
            // When ec holds no error although the path is no folder, for example because a file
            // has that name, ENOTDIR supplies the reason.
            FDialogs.Error(this,
                           MiscText(211, {folder + ": " + ErrnoReason(ec ? ec.value() : ENOTDIR)}));
            return;
        }
    }
    // Until here the job pointed at the local list. The run needs FFileList: a cancelled run may
    // still be working when this function has returned, and UpdateProgress looks up file names in
    // it by index.
    job.FileList = &FFileList;

    TTranscodeProgressForm form(this);
    // The form lives on the stack, so this pointer is valid only while exec() runs and is cleared
    // right after. The other methods test it before use.
    FProgressForm = &form;
    form.ProgressBar1->setMaximum(FTotalFiles);
    form.SetJobs(EffectiveJobs(job.Jobs, FFileList.Count()));
    form.SetActions(StopThreadAction, MinimizeAction);
    FEncodeThread = new TEncodeWaitThread(job, EncodeFoldersFromContext(), this);
    // The progress method and the Done connection are in place before Start, so that a very short
    // run cannot end unnoticed.
    FEncodeThread->SetThreadMethod([this](const TEncodeProgress& p) { UpdateProgress(p); });
    connect(FEncodeThread, &TEncodeWaitThread::Done, this, &TQRTMainForm::ConversionDone);
    FEncodeThread->Start();
    form.setWindowTitle(GetFormatCaption(true));
    UpdateActionStates();
    // Blocks here with its own event loop, in which UpdateProgress, StopThreadActionExecute and
    // ConversionDone run. It returns once one of the latter two has called CloseForGood: the run
    // is then either finished and FFileList rebuilt, or cancelled and perhaps still ending.
    form.exec();
    FProgressForm = nullptr;
    // A cancelled run deletes no source and analyses nothing.
    if (FAborted) return;

    if (g.Reg().GetBoolean(setting::kDeleteSourceFiles)) {
        // Never silently: the user asked for the sources to go.
        if (!FRunVerified) FDialogs.Information(this, MiscText(217));
        DeleteConvertedSources();
    }
    if (PostAnalyseCheckBox->isChecked()) {
        std::vector<std::string> outputs;
        // By now FFileList is no longer the list the run started with; ConversionDone has rebuilt
        // it from the results.
        FFileList.GetFileList(outputs);
        FAnalyseResultList = FDialogs.AnalyseFilesSilent(this, outputs);
    } else {
        FAnalyseResultList.clear();
    }
    ShowSummary();
}

void TQRTMainForm::UpdateProgress(const TEncodeProgress& p) {
    // Reports of a cancelled run can still arrive after its dialog has closed; they are dropped.
    if (!FProgressForm || FAborted) return;
    auto sourceOf = [&](int file) {
        // A negative index turns into a huge unsigned one and fails the range check, so -1 for "no
        // file" gives an empty name.
        const auto index = static_cast<std::size_t>(file);
        return index < FFileList.Count() ? FFileList.Item(index).Filename : std::string();
    };
    // With several jobs there is no single current file: the dialog gets all running ones, and the
    // taskbar counts finished files. Normalizing is shown in the single-file form whatever the
    // number of jobs.
    if (p.Jobs > 1 && p.EncoderOperation != eoNormalizing) {
        std::vector<std::string> sources;
        for (const auto& r : p.Running)
            sources.push_back(sourceOf(r.File));
        FProgressForm->ApplyRunning(p, sources);
        SetTaskbarProgress(true, p.FilesDone, FTotalFiles);
    } else {
        FProgressForm->ApplyProgress(p, sourceOf(p.CurrentFile));
        // CurrentFile counts from 0, so the first of 10 files shows as 1 of 10. Other operations
        // leave the taskbar where it was.
        if (p.EncoderOperation == eoTranscoding)
            SetTaskbarProgress(true, p.CurrentFile + 1, FTotalFiles);
    }
    Q_EMIT ProgressShown(p);
}

void TQRTMainForm::StopThreadActionExecute() {
    // The question below runs an event loop, in which ConversionDone may let the thread go. The
    // QPointer turns null when that happens, where a plain pointer would dangle.
    QPointer<TEncodeWaitThread> run = FEncodeThread;
    if (!run || FAborted) return;
    run->PauseThread();
    QWidget* over = FProgressForm ? static_cast<QWidget*>(FProgressForm) : this;
    const TCancelChoice choice = FDialogs.AskCancel(over);
    // The run may have ended while the question was open; then there is nothing to stop.
    if (!run || run != FEncodeThread) return;
    run->UnpauseThread();
    if (choice == ccGoOn) return;
    // Set before the run is told to end, because ConversionDone reads it to decide whether the
    // finished files are kept.
    FKeepsConverted = choice == ccKeepConverted;
    run->TerminateThread(FKeepsConverted);
    // Has to be set before the dialog closes: StartConversion goes on when exec() returns and uses
    // this flag to stop there.
    FAborted = true;
    if (FProgressForm) FProgressForm->CloseForGood();
    UpdateActionStates();
}

void TQRTMainForm::ConversionDone() {
    TEncodeWaitThread* run = FEncodeThread;
    if (!run) return;
    // Cleared before anything else. The error messages below run event loops, and a stop or close
    // in one of them must not find a run that has already ended.
    FEncodeThread = nullptr;
    const TEncodeSupervisor& s = run->Supervisor();
    const bool cancelled = FAborted || s.Cancelled();
    if (cancelled && !FKeepsConverted) {
        // Nothing of a cancelled run is taken over; its work folder goes.
        DeleteFolder(s.LocalFolder());
    } else {
        // Null when a cancelled run that keeps its files gets here, as its dialog closed at the
        // cancel. Otherwise closing it lets exec() return, but not before this method is done, so
        // StartConversion finds the lists below already filled.
        if (FProgressForm) {
            FProgressForm->ProgressBar1->setValue(FProgressForm->ProgressBar1->maximum());
            FProgressForm->CloseForGood();
        }
        // Each file's failure is on its row of the summary; only what stopped the run as
        // a whole has no row to go on.
        if (!s.RunErrorList().empty()) {
            QStringList lines;
            for (const auto& line : s.RunErrorList())
                lines << ToQ(line);
            FDialogs.Error(this, lines.join(QLatin1Char('\n')));
        }
        // Converted all the same, but never silently without their tags.
        if (!s.TagFailures().empty()) {
            QStringList lines{MiscText(214, {static_cast<long long>(s.TagFailures().size())})};
            for (const auto& item : s.TagFailures())
                lines << MiscText(215, {item.Filename, FromQ(OneLine(ToQ(item.Error)))});
            FDialogs.Error(this, lines.join(QLatin1Char('\n')));
        }
        FErrorFileList = s.ErrorFileList();
        FTagsNotHeld = s.TagsNotHeld();
        // From here on FFileList describes the results. Deleting sources, the analysis and the
        // summary all build on this.
        RebuildFileListFromResult(s.ResultList(), FFileList);
    }
    DeleteTemporaryPropertyFiles(IncludeTrailingSeparator(ACGlobal().GetTempPath()));
    // A folder made for this run goes again when the run left nothing in it.
    RemoveEmptyFoldersUpTo(FOutputFolder, FCreatedFolder);
    SetTaskbarProgress(false, 0, 0);
    // The supervisor s belongs to the thread object, so it may go only after the last use of s.
    // deleteLater is used because this method is called by a signal of that same object.
    run->deleteLater();
    UpdateActionStates();
    // What a cancelled run kept is named once it has ended.
    if (cancelled && FKeepsConverted) ShowSummary();
}

void TQRTMainForm::DeleteConvertedSources() {
    // The namespace has to be written out: the plain name would find this member itself, which
    // takes no arguments.
    zelvic::DeleteConvertedSources(FFileList, FRunVerified);
}

void TQRTMainForm::ShowSummary() {
    // The summary holds pointers to this window's lists, not copies. They describe the last run
    // until the next one clears or refills them.
    TRunSummary summary;
    summary.OutputFolder = FOutputFolder;
    summary.FileList = &FFileList;
    summary.Errors = &FErrorFileList;
    summary.NotHeld = &FTagsNotHeld;
    summary.Skipped = &FSkippedList;
    summary.FormatName = FromQ(GetFormatCaption(false));
    summary.AnalyseResults = &FAnalyseResultList;
    summary.Cancelled = FAborted;
    FDialogs.ShowSummary(this, summary);
}

void TQRTMainForm::SetTaskbarProgress(bool show, int position, int maximum) {
    FTaskbar.SetProgress(show, position, maximum);
}

// --- the window ---

void TQRTMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events come again whenever the window is hidden and shown; the restart list and the
    // WindowShown call belong to the first one.
    if (FShownOnce) return;
    FShownOnce = true;
    // The list of the instance that restarted for a new language comes back.
    std::vector<TAddSource> kept;
    for (auto& file : TakeRestartList())
        kept.push_back({std::move(file), TAddSource::akFile});
    if (!kept.empty()) AddSources(std::move(kept));
    FDialogs.WindowShown(this);
}

void TQRTMainForm::closeEvent(QCloseEvent* event) {
    // A cancelled run that is still ending has no progress window any more and does not hold up
    // closing; the destructor waits for it.
    if (FEncodeThread && FProgressForm) {
        // The progress window is up: the run is cancelled through it, not here.
        event->ignore();
        return;
    }
    // During a restart the user has agreed already, so the question is left out.
    if (!ACGlobal().NeedsRestart() && !FDialogs.Confirm(this, MiscText(13))) {
        event->ignore();
        return;
    }
    // Comes after the question, so that answering no leaves the reading of files undisturbed.
    CancelAdding();
    DeleteTemporaryPropertyFiles(IncludeTrailingSeparator(ACGlobal().GetTempPath()));
    SaveWindowSettings();
    ACGlobal().StoreFormDimensions(FDimensions);
    event->accept();
}

} // namespace zelvic::ui
