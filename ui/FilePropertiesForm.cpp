/*
 * Shows the properties of one audio file in a dialog with three tabs: general facts, a tree of tag
 * fields and the attached pictures. The constructor builds the widgets, starts a read on the
 * thread pool and waits briefly; the result reaches Populate either straight from the constructor
 * or later through the event loop. Populate stores it in FData and fills the tabs, and the picture
 * actions work from the same FData afterwards. A row's position in the picture list doubles as its
 * index into FData.Pictures and FPictureFiles, so the three must stay in step.
 */
#include "ui/FilePropertiesForm.h"

#include "app/ACGlobal.h"
#include "base/FileIO.h"
#include "engine/FileListRow.h"
#include "engine/OutputNaming.h"
#include "ui/QtText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace zelvic::ui {

namespace {

// Longer than this and the window shows itself first and fills in when the worker is done.
constexpr auto kSynchronousLoad = std::chrono::milliseconds(100);

// Hands back the pointer it was given, with its own type, so that a widget can be created, named
// and assigned in one expression.
template <class T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A cell shows one line; the whole text is in the tool tip.
void SetCell(QTreeWidgetItem* item, int column, const QString& text) {
    item->setText(column, OneLine(text));
    // A text of 2000 characters or more gets no tool tip; in the tag tree it can still be copied
    // whole, because Populate stores the full text on the item as well.
    if (text.size() < 2000) item->setToolTip(column, text);
}

// An invalid time gives an empty text, for instance the creation time on a file system that does
// not record one.
QString TimeText(const QDateTime& t) {
    if (!t.isValid()) return QString();
    const QLocale locale;
    const QDateTime local = t.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(local.time(), QLocale::LongFormat);
}

// Matches parts of the MIME type, first hit wins and case counts: "image/jpeg" and "image/jpg"
// both contain "jp" and give ".jpg", while "image/PNG" or an empty type falls through to ".bin".
QString Extension(const std::string& mime) {
    if (mime.find("png") != std::string::npos) return QStringLiteral(".png");
    if (mime.find("jp") != std::string::npos) return QStringLiteral(".jpg");
    if (mime.find("gif") != std::string::npos) return QStringLiteral(".gif");
    if (mime.find("bmp") != std::string::npos) return QStringLiteral(".bmp");
    return QStringLiteral(".bin");
}

// What the worker hands over; the window takes it once, whichever side is first.
struct TLoadState {
    // Guards Result and Taken, which the worker and the window's thread share.
    std::mutex Lock;
    std::condition_variable Done;
    std::optional<TFilePropertiesData> Result;
    // Set under Lock by the side that moves Result out; the other side must test it first, or it
    // would populate from a moved-from value.
    bool Taken = false;
};

} // namespace

// --- tag examiner ---

TTagExaminerFrame::TTagExaminerFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TagExaminerFrame"));
    Tree = Named(new QTreeWidget(this), "TagExaminer");
    Tree->setColumnCount(3);
    Tree->setHeaderLabels({MiscText(742), MiscText(743), MiscText(744)});
    Tree->setAlternatingRowColors(true);
    Tree->setUniformRowHeights(true);
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    Tree->header()->resizeSection(0, 220);
    Tree->header()->resizeSection(1, 260);
    CopyAction = Named(new QAction(this), "CopyAction");
    CopyAction->setShortcut(QKeySequence::Copy);
    // The tree has the keyboard focus, not this frame, so the shortcut has to cover child widgets
    // too. It also needs the addAction below to be active at all.
    CopyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(CopyAction);
    connect(CopyAction, &QAction::triggered, this, [this] {
        const QString text = SelectedText();
        // With no current row the clipboard keeps what it holds.
        if (!text.isEmpty()) QApplication::clipboard()->setText(text);
    });
    connect(Tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(CopyAction);
        // The position arrives in the coordinates of the viewport, which starts below the header,
        // so it is mapped from there and not from the tree.
        menu.exec(Tree->viewport()->mapToGlobal(at));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Tree);
}

// Blocks the caller for the whole read, unlike the properties window, which loads on a worker and
// calls Populate itself.
void TTagExaminerFrame::PopulateFromFile(const std::string& fileName) {
    Populate(LoadFileProperties(fileName, ACGlobal().Session().UseAPE2AndID3v1()));
}

void TTagExaminerFrame::Populate(const TFilePropertiesData& file) {
    Tree->clear();
    // Painting is held back while the rows go in and must be switched on again at the end, or the
    // tree would stay blank.
    Tree->setUpdatesEnabled(false);
    const QPalette pal = Tree->palette();
    QFont bold = Tree->font();
    bold.setBold(true);
    // One icon per kind of content; file information has none.
    const QIcon icons[] = {QIcon(), style()->standardIcon(QStyle::SP_FileIcon),
                           style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                           style()->standardIcon(QStyle::SP_DriveHDIcon), QIcon()};
    for (const TExaminerRow& h : ExaminerRows(file)) {
        auto* header = new QTreeWidgetItem(Tree);
        header->setText(0, h.Caption);
        header->setText(1, h.Content);
        // Marks the row as a header; SelectedText tests this flag to decide what to copy.
        header->setData(0, Qt::UserRole, true);
        for (int c = 0; c < 3; ++c) {
            header->setFont(c, bold);
            // The colours are copied from the palette now, so a later palette change shows in the
            // headers only after the next Populate.
            header->setBackground(c, pal.color(QPalette::Highlight));
            header->setForeground(c, pal.color(QPalette::HighlightedText));
        }
        for (const TExaminerRow& r : h.Children) {
            auto* item = new QTreeWidgetItem(header);
            SetCell(item, 0, r.Name);
            SetCell(item, 1, r.Content);
            SetCell(item, 2, r.Extended);
            // The copy takes the texts as the file has them.
            item->setData(0, Qt::UserRole + 1, r.Name);
            item->setData(1, Qt::UserRole + 1, r.Content);
            item->setData(2, Qt::UserRole + 1, r.Extended);
            // Kind is used as an index without a check, so it must lie between 0 and 4; a new kind
            // needs its own entry in icons.
            item->setIcon(0, icons[r.Kind]);
        }
    }
    // Rows inside a collapsed header do not count towards the column's width, so the tree is
    // expanded before it is measured.
    Tree->expandAll();
    Tree->resizeColumnToContents(0);
    // Leaves 8 pixels of air but caps the name column at 340: a measured 200 becomes 208, a
    // measured 400 becomes 340.
    Tree->header()->resizeSection(0, std::min(Tree->header()->sectionSize(0) + 8, 340));
    Tree->setUpdatesEnabled(true);
}

QString TTagExaminerFrame::SelectedText() const {
    const QTreeWidgetItem* item = Tree->currentItem();
    if (!item) return QString();
    if (item->data(0, Qt::UserRole).toBool()) return item->text(0);
    // Always three lines, so an empty part leaves an empty line: "Title", "Abc" and no extended
    // text give "Title\nAbc\n".
    return QStringList{item->data(0, Qt::UserRole + 1).toString(),
                       item->data(1, Qt::UserRole + 1).toString(),
                       item->data(2, Qt::UserRole + 1).toString()}
        .join(QLatin1Char('\n'));
}

// --- the window ---

TFilePropertiesForm::TFilePropertiesForm(QWidget* parent, const std::string& fileName,
                                         bool pictureMode)
    : TUIBaseForm("FilePropertiesForm", true, parent), FFilename(fileName) {
    PageControl = Named(new QTabWidget(this), "PageControl");

    // Overview.
    auto* overview = new QWidget(PageControl);
    auto* form = new QFormLayout(overview);
    // Makes an empty value label whose text the user can select and copy; PopulateOverview fills
    // it in.
    const auto value = [&](const char* name) {
        auto* l = Named(new QLabel(overview), name);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    // The caption label gets an object name but no text here.
    const auto row = [&](const char* labelName, QWidget* field) {
        form->addRow(Named(new QLabel(overview), labelName), field);
    };
    PathEdit = Named(new QLineEdit(overview), "PathEdit");
    PathEdit->setReadOnly(true);
    ExploreButton = Named(new QPushButton(overview), "ExploreButton");
    // A row of several controls in one cell of the form.
    const auto flatRow = [&](QWidget*& holder) {
        // The holder goes out through the reference and its layout through the return value, as
        // the caller needs both: one to put into the form, one to add controls to.
        holder = new QWidget(overview);
        auto* l = new QHBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        return l;
    };
    QWidget* pathRow = nullptr;
    auto* pathLayout = flatRow(pathRow);
    pathLayout->addWidget(PathEdit, 1);
    pathLayout->addWidget(ExploreButton);
    row("PathLabel", pathRow);
    FilenameEdit = Named(new QLineEdit(overview), "FilenameEdit");
    FilenameEdit->setReadOnly(true);
    row("FilenameLabel", FilenameEdit);
    row("CreatedLabel", CreatedValue = value("CreatedValue"));
    row("ModifiedLabel", ModifiedValue = value("ModifiedValue"));
    row("AccessedLabel", AccessedValue = value("AccessedValue"));
    QWidget* states = nullptr;
    auto* statesLayout = flatRow(states);
    ReadOnlyCheckBox = Named(new QCheckBox(states), "ReadOnlyCheckBox");
    HiddenCheckBox = Named(new QCheckBox(states), "HiddenCheckBox");
    // The two boxes report the file's state; disabled, they cannot be mistaken for a way to change
    // it.
    ReadOnlyCheckBox->setEnabled(false);
    HiddenCheckBox->setEnabled(false);
    statesLayout->addWidget(ReadOnlyCheckBox);
    statesLayout->addWidget(HiddenCheckBox);
    statesLayout->addStretch(1);
    // The empty caption keeps the boxes in the value column.
    form->addRow(QString(), states);
    row("LengthLabel", LengthValue = value("LengthValue"));
    row("BitrateLabel", BitrateValue = value("BitrateValue"));
    row("SampleRateLabel", SampleRateValue = value("SampleRateValue"));
    row("FileSizeLabel", FileSizeValue = value("FileSizeValue"));
    row("VBRLabel", VBRValue = value("VBRValue"));
    row("FormatLabel", FormatValue = value("FormatValue"));
    row("TrackGainLabel", TrackGainValue = value("TrackGainValue"));
    row("AlbumGainLabel", AlbumGainValue = value("AlbumGainValue"));
    QWidget* strip = nullptr;
    auto* stripLayout = flatRow(strip);
    stripLayout->setSpacing(3);
    // The number of slots and their order must match the names and the tag flags that
    // PopulateOverview reads by the same index.
    for (int i = 0; i < 8; ++i) {
        auto* slot = new QLabel(strip);
        slot->setMinimumSize(16, 16);
        slot->setAlignment(Qt::AlignCenter);
        stripLayout->addWidget(slot);
        TagSlots.push_back(slot);
    }
    stripLayout->addStretch(1);
    row("TagsLabel", strip);
    connect(ExploreButton, &QPushButton::clicked, this, [this] {
        const std::string folder = FromQ(PathEdit->text());
        if (!ACGlobal().ExploreFolder(folder))
            QMessageBox::warning(this, windowTitle(), MiscText(268, {folder}));
    });

    // Details.
    TagExaminer = new TTagExaminerFrame(PageControl);

    // Pictures.
    PicturePage = new QStackedWidget(PageControl);
    PictureMessage = Named(new QLabel(PicturePage), "PictureMessage");
    PictureMessage->setAlignment(Qt::AlignCenter);
    PictureMessage->setWordWrap(true);
    PictureList = Named(new QTreeWidget(PicturePage), "PictureList");
    PictureList->setColumnCount(2);
    PictureList->setHeaderLabels({QStringLiteral("Picture"), QStringLiteral("Description")});
    PictureList->setRootIsDecorated(false);
    PictureList->setIconSize(QSize(128, 128));
    PictureList->header()->resizeSection(0, 150);
    PictureList->setContextMenuPolicy(Qt::CustomContextMenu);
    PicturePage->addWidget(PictureMessage);
    PicturePage->addWidget(PictureList);
    ViewOriginalAction = Named(new QAction(this), "ViewOriginalAction");
    SavePictureAction = Named(new QAction(this), "SavePictureAction");
    connect(ViewOriginalAction, &QAction::triggered, this, &TFilePropertiesForm::ViewOriginal);
    connect(SavePictureAction, &QAction::triggered, this, &TFilePropertiesForm::SavePicture);
    connect(PictureList, &QTreeWidget::itemDoubleClicked, this, &TFilePropertiesForm::ViewOriginal);
    connect(PictureList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Decided each time the menu opens, so both actions are grey while no picture is current.
        const bool any = SelectedPicture() >= 0;
        ViewOriginalAction->setEnabled(any);
        SavePictureAction->setEnabled(any);
        QMenu menu(this);
        menu.addAction(ViewOriginalAction);
        menu.addAction(SavePictureAction);
        menu.exec(PictureList->viewport()->mapToGlobal(at));
    });

    PageControl->addTab(overview, QStringLiteral("Overview"));
    PageControl->addTab(TagExaminer, QStringLiteral("Details"));
    PageControl->addTab(PicturePage, QStringLiteral("Attached pictures"));
    // Going back to page 0 raises this signal once more, but then page is 0 and the test fails, so
    // it does not loop.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int page) {
        // A file that is not there has nothing to show beyond its name.
        if (FNotAvailable && page != 0) PageControl->setCurrentIndex(0);
    });

    LoadingLabel = Named(new QLabel(this), "LoadingLabel");
    auto* buttons = new QDialogButtonBox(this);
    auto* close = Named(buttons->addButton(QDialogButtonBox::Close), "CloseButton");
    close->setDefault(true);
    // A Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &TFilePropertiesForm::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LoadingLabel, 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    resize(680, 560);
    // Comes after all widgets and actions have been created and before the texts that depend on
    // the file.
    FinishCreate();

    const std::filesystem::path path(fileName);
    PathEdit->setText(ToQ(IncludeTrailingSeparator(path.parent_path().string())));
    FilenameEdit->setText(OneLine(ToQ(path.filename().string())));
    // Appends to the title the window has by now, so this must stay behind FinishCreate and run
    // once.
    setWindowTitle(windowTitle() + QStringLiteral("  ") + FilenameEdit->text());
    // FNotAvailable is still false here, so the pictures tab can be chosen; Populate goes back to
    // the first tab if the file turns out to be missing.
    PageControl->setCurrentIndex(pictureMode ? 2 : 0);

    // Read on a worker; a quick read is shown at once, a slow one when it is done.
    auto state = std::make_shared<TLoadState>();
    // Turns null when the window is destroyed, which can happen while the worker is still reading.
    QPointer<TFilePropertiesForm> self(this);
    // The setting is read here, on the window's thread, and the worker gets a copy.
    const bool ape = ACGlobal().Session().UseAPE2AndID3v1();
    QThreadPool::globalInstance()->start([state, self, fileName, ape] {
        // Read without holding the lock: wait_for has to get the lock back before it can return,
        // so a lock held here would stretch the 100 ms wait to the length of the read.
        TFilePropertiesData loaded = LoadFileProperties(fileName, ape);
        {
            std::lock_guard<std::mutex> lock(state->Lock);
            state->Result = std::move(loaded);
        }
        state->Done.notify_all();
        // Widgets may be touched on the application's thread only, so the result is handed over
        // through its event loop. The call goes to qApp, which outlives the window. It is posted
        // after a quick read too and then ends at the Taken test.
        QMetaObject::invokeMethod(
            qApp,
            [state, self] {
                // The window is destroyed on this same thread, so it cannot vanish between this
                // test and the call to Populate.
                if (!self) return;
                std::unique_lock<std::mutex> lock(state->Lock);
                if (state->Taken) return;
                state->Taken = true;
                TFilePropertiesData result = std::move(*state->Result);
                // The result is a local by now, so the widgets are filled without holding the
                // lock.
                lock.unlock();
                self->Populate(std::move(result));
            },
            Qt::QueuedConnection);
    });
    std::unique_lock<std::mutex> lock(state->Lock);
    // The predicate covers a worker that finished before the wait began as well as spurious
    // wake-ups. A 30 ms read is shown before the constructor returns; with a 400 ms read the
    // constructor returns after about 100 ms and the queued call populates later.
    if (state->Done.wait_for(lock, kSynchronousLoad, [&] { return state->Result.has_value(); })) {
        state->Taken = true;
        TFilePropertiesData result = std::move(*state->Result);
        lock.unlock();
        Populate(std::move(result));
    }
}

// Defined here because the header only forward-declares QTemporaryFile, and destroying FTempFiles
// needs the complete type. That destruction also deletes the temporary pictures.
TFilePropertiesForm::~TFilePropertiesForm() = default;

// FData and FNotAvailable have to be set first, since the steps below read them. FLoaded comes
// last, so Loaded() is true only once all tabs are filled.
void TFilePropertiesForm::Populate(TFilePropertiesData loaded) {
    FData = std::move(loaded);
    FNotAvailable = !FData.Exists;
    LoadingLabel->hide();
    PopulateOverview();
    TagExaminer->Populate(FData);
    PopulatePictures();
    if (FNotAvailable) PageControl->setCurrentIndex(0);
    FLoaded = true;
}

void TFilePropertiesForm::PopulateOverview() {
    // The value labels of a missing file stay empty.
    if (FNotAvailable) return;
    const QFileInfo info(ToQ(FFilename));
    CreatedValue->setText(TimeText(info.birthTime()));
    ModifiedValue->setText(TimeText(info.lastModified()));
    AccessedValue->setText(TimeText(info.lastRead()));
    ReadOnlyCheckBox->setChecked(IsReadOnlyFile(FFilename));
    // Hidden follows the Unix convention: the name starts with a dot, as in ".song.ape".
    HiddenCheckBox->setChecked(info.fileName().startsWith(QLatin1Char('.')));
    // The file exists but could not be read as audio: the reason takes the place of the length,
    // the dates and check boxes above stay valid, and the remaining rows are left empty.
    if (!FData.LoadError.empty()) {
        LengthValue->setText(ToQ(FData.LoadError));
        return;
    }
    LengthValue->setText(ToQ(LengthText(FData.Duration)));
    BitrateValue->setText(QStringLiteral("%1 kbps").arg(FData.Bitrate));
    SampleRateValue->setText(QStringLiteral("%1 Hz").arg(FData.SampleRate));
    FileSizeValue->setText(ToQ(SizeText(FData.FileSize)));
    VBRValue->setText(MiscText(FData.VBR ? 26 : 27));
    FormatValue->setText(OneLine(ToQ(FData.Version)));
    // A file without ReplayGain has no gain to show, which is not 0 dB.
    auto gainText = [](const std::optional<double>& gain) {
        // The 'g' format keeps at most six significant digits and drops trailing zeros: -7.251234
        // gives "-7.25123 dB", a gain of 0 gives "0 dB", and a missing one a dash.
        return gain ? QString::number(*gain, 'g') + QStringLiteral(" dB") : QStringLiteral("—");
    };
    TrackGainValue->setText(gainText(FData.TrackGain));
    AlbumGainValue->setText(gainText(FData.AlbumGain));
    const auto& present = FData.Tags;
    // In the order of FData.Tags and of the slots the constructor made.
    const char* const names[] = {"ID3v2",   "ID3v1", "Vorbis", "APEv2",
                                 "Lyrics3", "WMA",   "M4A",    "WAV"};
    for (std::size_t i = 0; i < TagSlots.size(); ++i) {
        QLabel* slot = TagSlots[i];
        // An absent tag clears text and frame but keeps its slot, so the present ones appear in a
        // fixed order.
        slot->setText(present[i] ? QString::fromLatin1(names[i]) : QString());
        slot->setToolTip(slot->text());
        slot->setStyleSheet(present[i] ? QStringLiteral("QLabel { border: 1px solid palette(mid); "
                                                        "border-radius: 3px; padding: 0 3px; "
                                                        "background: palette(base); }")
                                       : QString());
    }
}

void TFilePropertiesForm::PopulatePictures() {
    PictureList->clear();
    // One path per picture, where empty means not written yet. PictureFile checks its index
    // against FData.Pictures only, so both must have the same size.
    FPictureFiles.assign(FData.Pictures.size(), std::string());
    // A file that can carry pictures but has none does not come here; it shows the empty list.
    if (FNotAvailable || !FData.CanCarryPictures) {
        PictureMessage->setText(MiscText(FNotAvailable ? 67 : 68));
        PicturePage->setCurrentWidget(PictureMessage);
        return;
    }
    PicturePage->setCurrentWidget(PictureList);
    QFont bold = PictureList->font();
    bold.setBold(true);
    // Rows go in unsorted, in the order of FData.Pictures. Sorting or skipping one would make
    // SelectedPicture point at the wrong picture.
    for (const TPropertiesPicture& p : FData.Pictures) {
        auto* item = new QTreeWidgetItem(PictureList);
        if (!p.Thumbnail.isNull()) item->setIcon(0, QIcon(QPixmap::fromImage(p.Thumbnail)));
        // Room for the 128-pixel icon and 8 pixels more.
        item->setSizeHint(0, QSize(136, 136));
        // A description can be any length; the row shows its start.
        QString description = p.Description.empty() ? MiscText(69) : OneLine(ToQ(p.Description));
        // The limit includes the ellipsis: 120 characters stay as they are, 121 become the first
        // 119 and the ellipsis.
        if (description.size() > 120) description = description.left(119) + QChar(0x2026);
        QStringList lines{description, TPictureTypeList::DisplayName(p.Type)};
        if (p.Thumbnail.isNull()) {
            // Data that is no image: its facts, and why there is no preview.
            lines << OneLine(ToQ(p.MIMEType)) + QStringLiteral(", ") +
                         PropText(13, {static_cast<long long>(p.Data.size())});
            lines << MiscText(66) + p.LoadError;
        } else {
            lines << MiscText(29, {p.Width}) << MiscText(30, {p.Height});
        }
        auto* label = new QLabel(PictureList);
        label->setTextFormat(Qt::RichText);
        // The label renders rich text, so each line is escaped: a description "A & B <live>" shows
        // literally instead of being read as markup. The first line, the description, is bold.
        QStringList html;
        for (int i = 0; i < lines.size(); ++i)
            html << (i == 0 ? QStringLiteral("<b>%1</b>") : QStringLiteral("%1"))
                        .arg(lines[i].toHtmlEscaped());
        label->setText(html.join(QStringLiteral("<br>")));
        // The label is a widget laid over the cell, so the item itself has no text; the plain
        // lines are kept here on the item.
        item->setData(1, Qt::UserRole, lines.join(QLatin1Char('\n')));
        PictureList->setItemWidget(item, 1, label);
    }
    // Makes the first picture current, so the picture actions have a target from the start.
    if (PictureList->topLevelItemCount() > 0)
        PictureList->setCurrentItem(PictureList->topLevelItem(0));
}

int TFilePropertiesForm::SelectedPicture() const {
    QTreeWidgetItem* item = PictureList->currentItem();
    // Gives -1 when no row is current; callers rely on that to do nothing.
    return item ? PictureList->indexOfTopLevelItem(item) : -1;
}

// Writes the picture at the first request and remembers the path, so viewing it again opens the
// same copy.
std::string TFilePropertiesForm::PictureFile(int index) {
    if (index < 0 || index >= static_cast<int>(FData.Pictures.size())) return {};
    // A reference into the vector: the path assigned at the end is what later calls find.
    // FPictureFiles must not be resized in between.
    std::string& known = FPictureFiles[static_cast<std::size_t>(index)];
    if (!known.empty()) return known;
    const TPropertiesPicture& p = FData.Pictures[static_cast<std::size_t>(index)];
    // Without a configured temporary folder the system's own is used. The unique part of the name
    // replaces the X's, and the extension stays at the end to tell the opening program the type.
    const QString folder = ToQ(ACGlobal().GetTempPath());
    auto file =
        std::make_unique<QTemporaryFile>((folder.isEmpty() ? QDir::tempPath() : folder) +
                                         QStringLiteral("/prop_XXXXXX") + Extension(p.MIMEType));
    file->setAutoRemove(true);
    // A short write counts as a failure, and flush brings out errors that buffering would hide,
    // such as a full disk. On failure the file object goes away with its file and known stays
    // empty, so the next request tries again.
    if (!file->open() ||
        file->write(p.Data.data(), static_cast<qint64>(p.Data.size())) !=
            static_cast<qint64>(p.Data.size()) ||
        !file->flush()) {
        Log("Picture not written to a temporary file: " + FromQ(file->errorString()),
            TLogLevel::Warning);
        return {};
    }
    // Closing ends the writing but does not delete the file; that happens when the QTemporaryFile
    // object is destroyed, which is why FTempFiles keeps it.
    file->close();
    known = PathFromQ(file->fileName());
    FTempFiles.push_back(std::move(file));
    return known;
}

void TFilePropertiesForm::ViewOriginal() {
    // With nothing selected the index is -1, PictureFile returns an empty path and nothing is
    // opened.
    const std::string file = PictureFile(SelectedPicture());
    if (!file.empty()) ACGlobal().ExecuteDocument(file);
}

// Works without any dialog and reports a failure as text, so the caller decides how to show it.
// The picture's bytes are written as they were loaded, without re-encoding.
std::string TFilePropertiesForm::SavePictureTo(int index, const std::string& target,
                                               bool replaceExisting) const {
    if (index < 0 || index >= static_cast<int>(FData.Pictures.size())) return "no such picture";
    const std::string& bytes = FData.Pictures[static_cast<std::size_t>(index)].Data;
    TReplaceOptions options;
    // Without permission to replace, an existing target is an error and not a silent overwrite.
    options.Mode = replaceExisting ? TReplaceMode::Overwrite : TReplaceMode::MustNotExist;
    const TFileStatus s = ReplaceFile(
        target, [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size(), target); }, options);
    return s.Ok() ? std::string() : s.Error;
}

void TFilePropertiesForm::SavePicture() {
    const int index = SelectedPicture();
    if (index < 0) return;
    const TPropertiesPicture& p = FData.Pictures[static_cast<std::size_t>(index)];
    // Only the last extension is dropped: "song.live.flac" with a PNG picture suggests
    // "song.live.png", in the folder of the audio file.
    const QString suggested = QFileInfo(ToQ(FFilename)).completeBaseName() + Extension(p.MIMEType);
    // The dialog asks before it names an existing file; only then is one replaced.
    const QString target = QFileDialog::getSaveFileName(
        this, SavePictureAction->text(), QFileInfo(ToQ(FFilename)).dir().filePath(suggested));
    // An empty name means the dialog was cancelled.
    if (target.isEmpty()) return;
    if (const std::string why = SavePictureTo(index, PathFromQ(target), true); !why.empty())
        QMessageBox::critical(this, windowTitle(), ToQ(why));
}

void TFilePropertiesForm::DisplayProperties(QWidget* parent, const std::string& fileName,
                                            bool pictureMode) {
    TFilePropertiesForm form(parent, fileName, pictureMode);
    // Runs modally until the window is closed; its event loop is what delivers the result of a
    // slow read. The form is a local, so the temporary pictures are deleted on return.
    form.exec();
}

} // namespace zelvic::ui
