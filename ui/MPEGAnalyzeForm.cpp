/*
 * Runs an analysis over a list of MP3 and FLAC files and shows, colours and saves the results.
 * AddFileCallback collects the files, ScanFiles has a worker thread rate them behind a progress
 * dialog, and the list, the details pane and the save functions then read the results. FRows,
 * FPages and the items of FileList run in parallel: one index means the same file in the three of
 * them, so they must grow together and stay unsorted. Analyse shows the window after a finished
 * scan, whereas AnalyseFilesSilent returns only the verdicts.
 */
#include "ui/MPEGAnalyzeForm.h"

#include "analysis/MPEGReportProducer.h"
#include "app/CategoryTexts.h"
#include "app/Process.h"
#include "base/FileIO.h"
#include "base/Log.h"
#include "engine/EncoderCommand.h"
#include "ui/MainThreadCall.h"
#include "ui/QtText.h"
#include "ui/SmallProgressForm.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <set>

namespace zelvic::ui {

namespace {

namespace fs = std::filesystem;

// The report file filters and the save dialog's title are fixed texts.
const char* const kReportCaption = "Save MP3 Analyzer Report";
const char* const kReportFilter = "All files (*.html)";
const char* const kTextFilter = "Textfiles (*.txt)";
const char* const kPagePrefix = "mp3a_";

// Row looks, matched by the legend under the list.
const QColor kGoodColour(0xd4, 0xf0, 0xd4);
const QColor kBadColour(0xf6, 0xd2, 0xd2);
const QColor kSelectedColour(0xbf, 0xd7, 0xf5);
const QColor kBarColour(0x4a, 0x7e, 0xbb);

QString MPEGAText(int index) {
    return ToQ(ACGlobal().TM().MPEGAString(index));
}

QString MPEGAText(int index, std::initializer_list<TFormatArg> args) {
    return ToQ(FormatText(ACGlobal().TM().MPEGAString(index), args));
}

// Hands back the pointer in its own type, so that creating, naming and storing an object fit into
// one expression.
template <class T> T* Named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// A round mark in the rating's colour: grey (not scanned), green, amber, orange, red.
QIcon RatingIcon(TQualityRating q) {
    // The rating itself is the index and is not checked, so the colours must follow the order of
    // TQualityRating and a new rating needs an entry here.
    static const QColor colours[] = {QColor(0xa0, 0xa0, 0xa0), QColor(0x2e, 0x9e, 0x3e),
                                     QColor(0xe0, 0xb0, 0x00), QColor(0xe0, 0x70, 0x00),
                                     QColor(0xcc, 0x20, 0x20)};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colours[q].darker(140));
    p.setBrush(colours[q]);
    // The circle spans 2.5 to 13.5 of the 16 pixels, which leaves room for the outline and its
    // smoothed edge.
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(pixmap);
}

QLabel* Swatch(QWidget* parent, const QColor& colour) {
    auto* s = new QLabel(parent);
    s->setFixedSize(14, 14);
    s->setStyleSheet(
        QStringLiteral("background: %1; border: 1px solid #808080;").arg(colour.name()));
    return s;
}

// Selected rows in their own colour rather than the style's highlight, so that the
// three looks of the legend are what the list shows.
class TRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The base class has already put the item's good or bad colour into the option, so this
        // has to come after it. Clearing the flag stops the style from painting its highlight; it
        // changes the option for this one paint and not the selection itself.
        if (option->state & QStyle::State_Selected) {
            option->backgroundBrush = kSelectedColour;
            option->state &= ~QStyle::State_Selected;
        }
    }
};

TRatingTexts RatingTexts() {
    // Texts 2 to 5 belong to the ratings 1 to 4, the same step of one that ShowDetails uses with
    // Quality + 1.
    return {FromQ(MPEGAText(2)), FromQ(MPEGAText(3)), FromQ(MPEGAText(4)), FromQ(MPEGAText(5))};
}

// The FLAC tool is looked for as the encoders are.
std::string FLACTool() {
    const std::string path = ResolveEncoderExecutable("flac", ACGlobal().GetEncoderPaths());
    // The resolved path may name something that cannot be run. An empty result stands for "no
    // tool" in the callers.
    return IsExecutableFile(path) ? path : std::string();
}

std::optional<TFLACTester> FLACTester() {
    const std::string path = FLACTool();
    if (path.empty()) return std::nullopt;
    // The lambda captures nothing, so the tester does not depend on the form. It only carries the
    // outcome of the run over into the type the analysis expects.
    return TFLACTester(path, [](const std::vector<std::string>& argv) {
        const TCapturedRun r = RunAndCapture(argv);
        return TToolRun{r.Started, r.ExitCode, r.Output, r.Error};
    });
}

std::string WithExtension(const std::string& file, const char* extension) {
    // Only the last extension is exchanged: "a.b.mp3" becomes "a.b.html".
    return fs::path(file).replace_extension(extension).string();
}

// Writes the report's labels in the active language (labeling.xsl in the templates
// folder). False when it cannot be written (logged).
bool WriteReportLabels() {
    return TMPEGReportProducer::CreateMP3ALabelingFile(ACGlobal().GetTemplatePath(),
                                                       CategoryTexts(ACGlobal().TM(), "MP3AXSL"));
}

} // namespace

TBitrateChart::TBitrateChart(QWidget* parent) : QWidget(parent) {
    // Qt fills the background with the base colour before paintEvent, which therefore draws only
    // title, bars and texts.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void TBitrateChart::SetData(const QString& title, std::vector<TNumberItem> bars) {
    FTitle = title;
    FBars = std::move(bars);
    // paintEvent draws the bars from top to bottom in this order, so the lowest bitrate is at the
    // top whatever order the caller used.
    std::sort(FBars.begin(), FBars.end(),
              [](const TNumberItem& a, const TNumberItem& b) { return a.Number < b.Number; });
    update();
}

// Works in two passes over the bars: the first finds the total, the largest count and the widest
// texts, the second draws with the columns laid out from them.
void TBitrateChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int margin = 10;
    QFont titleFont = font();
    titleFont.setBold(true);
    p.setFont(titleFont);
    const int titleHeight = QFontMetrics(titleFont).height();
    p.setPen(palette().color(QPalette::Text));
    p.drawText(QRect(margin, margin, width() - 2 * margin, titleHeight),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(titleFont).elidedText(FTitle, Qt::ElideRight, width() - 2 * margin));
    p.setFont(font());
    // Without bars only the title is shown. This also keeps the row count, by which the height is
    // divided below, from being zero.
    if (FBars.empty()) return;

    long long total = 0;
    int largest = 0;
    for (const TNumberItem& b : FBars) {
        total += b.Count;
        largest = std::max(largest, b.Count);
    }
    const QFontMetrics fm(font());
    const QLocale locale;
    std::vector<QString> marks, legends;
    int markWidth = 0, legendWidth = 0;
    for (const TNumberItem& b : FBars) {
        marks.push_back(MPEGAText(17, {b.Number}));
        // A count of 300 out of 1200 gives 25.0 %. Where the counts add up to zero the share is 0
        // instead of a division by zero.
        const double share = total ? 100.0 * b.Count / static_cast<double>(total) : 0.0;
        legends.push_back(MPEGAText(15, {b.Count, b.Number}) + QStringLiteral(" (") +
                          locale.toString(share, 'f', 1) + QStringLiteral(" %)"));
        markWidth = std::max(markWidth, fm.horizontalAdvance(marks.back()));
        legendWidth = std::max(legendWidth, fm.horizontalAdvance(legends.back()));
    }
    const int top = margin + titleHeight + margin;
    const int rows = static_cast<int>(FBars.size());
    const int rowHeight = std::clamp((height() - top - margin) / rows, fm.height(), 30);
    const int barLeft = margin + markWidth + 8;
    // The legend stands after the bar; the longest bar leaves room for it.
    const int barSpace = std::max(20, width() - barLeft - legendWidth - 8 - margin);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(barLeft - 1, top, barLeft - 1, top + rows * rowHeight);
    for (int i = 0; i < rows; ++i) {
        const TNumberItem& b = FBars[static_cast<size_t>(i)];
        const int y = top + i * rowHeight;
        const QRect row(margin, y, markWidth, rowHeight);
        p.setPen(palette().color(QPalette::Text));
        p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, marks[static_cast<size_t>(i)]);
        // The largest count fills barSpace and the others are in proportion: with 294 pixels, 300
        // of at most 600 gives 147. The product is formed in 64 bits, as a large count times the
        // width could exceed an int.
        const int length =
            largest ? static_cast<int>(static_cast<long long>(barSpace) * b.Count / largest) : 0;
        const int barHeight = std::max(4, rowHeight - 8);
        // At least one pixel wide, so that a count of zero still leaves a mark beside its legend.
        const QRect bar(barLeft, y + (rowHeight - barHeight) / 2, std::max(1, length), barHeight);
        p.fillRect(bar, kBarColour);
        p.drawText(QRect(bar.right() + 8, y, width() - bar.right() - 8 - margin, rowHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, legends[static_cast<size_t>(i)]);
    }
}

TMPEGAnalyzeForm::TMPEGAnalyzeForm(QWidget* parent, IMainFormDialogs& dialogs)
    : TUIBaseForm("MPEGAnalyzeForm", true, parent), FDialogs(dialogs) {
    // Looked up once and kept while the form lives; AddFileCallback refuses FLAC files by it and
    // ShowFLACWarning explains the refusal.
    FFLACEXEExists = !FLACTool().empty();
    // The report's labels in the active language; small, and written only when needed.
    WriteReportLabels();

    SaveAllReportsAction = Named(new QAction(this), "SaveAllReportsAction");
    SaveReportAction = Named(new QAction(this), "SaveReportAction");
    SaveBadFilesAction = Named(new QAction(this), "SaveBadFilesAction");
    PropertiesAction = Named(new QAction(this), "PropertiesAction");
    ToggleSidebarAction = Named(new QAction(this), "ToggleSidebarAction");
    ToggleSidebarAction->setIcon(QIcon::fromTheme(QStringLiteral("view-right-pane-symbolic"),
                                                  style()->standardIcon(QStyle::SP_ArrowRight)));
    AdvancedMenu = Named(new QMenu(this), "AdvancedMenuItem");
    // The submenu belongs to the form's own menu and is lent to the context menu each time that
    // one opens.
    SaveReportMenu = Named(new QMenu(AdvancedMenu), "SaveReportMenuItem");
    SaveReportMenu->setIcon(QIcon::fromTheme(QStringLiteral("document-save")));
    SaveReportMenu->addAction(SaveAllReportsAction);
    SaveReportMenu->addAction(SaveReportAction);
    SaveReportMenu->addAction(SaveBadFilesAction);
    AdvancedMenu->addMenu(SaveReportMenu);
    connect(SaveAllReportsAction, &QAction::triggered, this, &TMPEGAnalyzeForm::SaveAllReports);
    connect(SaveReportAction, &QAction::triggered, this, &TMPEGAnalyzeForm::SaveReport);
    connect(SaveBadFilesAction, &QAction::triggered, this, &TMPEGAnalyzeForm::SaveBadFiles);
    connect(PropertiesAction, &QAction::triggered, this, &TMPEGAnalyzeForm::ShowProperties);

    auto* toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->addAction(AdvancedMenu->menuAction());
    // Makes a click anywhere on the button open the menu, since the menu's own action has nothing
    // else to do.
    if (auto* b = qobject_cast<QToolButton*>(toolBar->widgetForAction(AdvancedMenu->menuAction())))
        b->setPopupMode(QToolButton::InstantPopup);
    // The empty widget takes up the spare width and so pushes the sidebar button to the far end of
    // the tool bar.
    auto* spacer = new QWidget(toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar->addWidget(spacer);
    toolBar->addAction(ToggleSidebarAction);

    // The list with its legend.
    auto* listPanel = new QWidget(this);
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(Named(new QLabel(listPanel), "ScannedFilesLabel"));
    FileList = new QListWidget(listPanel);
    FileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view does not take ownership of its delegate, so the list is given as its parent.
    FileList->setItemDelegate(new TRowDelegate(FileList));
    FileList->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets the view measure one row for all, which holds because AddFileCallback puts each name on
    // a single line.
    FileList->setUniformItemSizes(true);
    listLayout->addWidget(FileList, 1);
    auto* legend = new QGridLayout;
    const std::pair<const char*, QColor> looks[] = {{"GoodLegendLabel", kGoodColour},
                                                    {"BadLegendLabel", kBadColour},
                                                    {"SelectedLegendLabel", kSelectedColour}};
    for (int i = 0; i < 3; ++i) {
        legend->addWidget(Swatch(listPanel, looks[i].second), i, 0);
        legend->addWidget(Named(new QLabel(listPanel), looks[i].first), i, 1);
    }
    legend->setColumnStretch(1, 1);
    listLayout->addLayout(legend);

    // The details of the focused row.
    DetailsPane = new QWidget(this);
    auto* details = new QVBoxLayout(DetailsPane);
    details->setContentsMargins(0, 0, 0, 0);
    auto* header = new QGridLayout;
    FileValue = new QLabel(DetailsPane);
    FileValue->setTextFormat(Qt::PlainText);
    FileValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path must not widen the window; the whole name is in the tool tip.
    FileValue->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QualityValue = new QLabel(DetailsPane);
    QualityValue->setTextFormat(Qt::PlainText);
    QualityIcon = new QLabel(DetailsPane);
    SyncErrorsValue = new QLabel(DetailsPane);
    XingValue = new QLabel(DetailsPane);
    header->addWidget(FileValue, 0, 0, 1, 2);
    header->addWidget(QualityIcon, 1, 0);
    header->addWidget(QualityValue, 1, 1);
    header->addWidget(SyncErrorsValue, 2, 0, 1, 2);
    header->addWidget(XingValue, 3, 0, 1, 2);
    header->setColumnStretch(1, 1);
    details->addLayout(header);

    // The pages are, in this order, the plain message, the MP3 tabs and the FLAC panel.
    // ShowDetails reaches the last one by its index 2, so a page inserted before it would break
    // that.
    DetailsStack = new QStackedWidget(DetailsPane);
    NoReportLabel = new QLabel(DetailsStack);
    NoReportLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    NoReportLabel->setWordWrap(true);
    NoReportLabel->setTextFormat(Qt::PlainText);
    DetailsStack->addWidget(NoReportLabel);
    DetailsPages = Named(new QTabWidget(DetailsStack), "DetailsPages");
    ReportBrowser = new QTextBrowser(DetailsPages);
    ReportBrowser->setContextMenuPolicy(Qt::NoContextMenu);
    // A click on a link must not replace the report in the browser.
    ReportBrowser->setOpenLinks(false);
    Chart = new TBitrateChart(DetailsPages);
    DetailsPages->addTab(ReportBrowser, QStringLiteral("Report"));
    DetailsPages->addTab(Chart, QStringLiteral("Chart"));
    DetailsStack->addWidget(DetailsPages);
    auto* flacPanel = new QGroupBox(MPEGAText(24), DetailsStack);
    auto* flac = new QVBoxLayout(flacPanel);
    FLACResultLabel = new QLabel(flacPanel);
    FLACErrorLabel = new QLabel(flacPanel);
    FLACStateLabel = new QLabel(flacPanel);
    FLACID3v2Label = new QLabel(flacPanel);
    for (QLabel* l : {FLACResultLabel, FLACErrorLabel, FLACStateLabel, FLACID3v2Label}) {
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        flac->addWidget(l);
    }
    flac->addStretch(1);
    DetailsStack->addWidget(flacPanel);
    details->addWidget(DetailsStack, 1);

    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->addWidget(listPanel);
    FSplitter->addWidget(DetailsPane);
    FSplitter->setStretchFactor(0, 2);
    FSplitter->setStretchFactor(1, 5);
    FSplitter->setChildrenCollapsible(false);
    // The details wait to be asked for.
    DetailsPane->hide();

    auto* buttons = new QDialogButtonBox(this);
    auto* close = Named(buttons->addButton(QDialogButtonBox::Close), "CloseButton");
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &TMPEGAnalyzeForm::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(toolBar);
    layout->addWidget(FSplitter, 1);
    layout->addWidget(buttons);

    connect(ToggleSidebarAction, &QAction::triggered, this, [this] {
        // isHidden tells whether the pane itself was hidden, even while the window is not on
        // screen, so the toggle does not depend on the window being shown.
        DetailsPane->setVisible(DetailsPane->isHidden());
        // The window opens 520 wide, too narrow for both panes. It grows to 900, of which the list
        // gets 280 and the details 620; a window of 800 or more keeps its size.
        if (DetailsPane->isVisible() && width() < 800) {
            resize(900, height());
            FSplitter->setSizes({280, width() - 280});
        }
    });
    // Also arrives with row -1 when no row is current, which ShowDetails and UpdateActions both
    // accept.
    connect(FileList, &QListWidget::currentRowChanged, this, [this](int row) {
        ShowDetails(row);
        UpdateActions();
    });
    // Needed besides the signal above, because the selection can change while the current row
    // stays the same.
    connect(FileList, &QListWidget::itemSelectionChanged, this, &TMPEGAnalyzeForm::UpdateActions);
    // A double click only opens the pane; it does not close one that is already open.
    connect(FileList, &QListWidget::itemDoubleClicked, this, [this] {
        if (DetailsPane->isHidden()) ToggleSidebarAction->trigger();
    });
    connect(FileList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateActions();
        QMenu menu(this);
        menu.addMenu(SaveReportMenu);
        menu.addAction(PropertiesAction);
        // exec returns only after the menu has closed, so the menu can live on the stack.
        menu.exec(FileList->viewport()->mapToGlobal(at));
    });

    resize(520, 560);
    FinishCreate();
    // Starts in the state of "no row": blank details and disabled actions.
    ShowDetails(-1);
    UpdateActions();
}

TMPEGAnalyzeForm::~TMPEGAnalyzeForm() {
    // The report pages are temporary files made by ShowReportPage; an empty entry means that none
    // was made for the row. A page that is already gone is no error: remove then returns false
    // without setting ec, and nothing is logged.
    for (const std::string& page : FPages) {
        std::error_code ec;
        if (!page.empty() && !fs::remove(page, ec) && ec)
            LogWarning("Cannot remove the report page " + page + ": " + ec.message());
    }
}

bool TMPEGAnalyzeForm::AddFileCallback(const std::string& fileName) {
    const TAnalysisKind kind = AnalysisKind(fileName);
    // Noted before the checks below, so that a FLAC file refused for want of the tool still leads
    // to the warning.
    if (kind == TAnalysisKind::FLAC) FFLACInvolved = true;
    std::error_code ec;
    if (!fs::is_regular_file(fileName, ec)) return false;
    if (kind == TAnalysisKind::None || (kind == TAnalysisKind::FLAC && !FFLACEXEExists))
        return false;
    TMPEGNode node;
    node.Filename = fileName;
    // The row, its still empty page and the list item are added together; this keeps the three
    // indexes equal.
    FRows.push_back(std::move(node));
    FPages.emplace_back();
    auto* item = new QListWidgetItem(OneLine(ToQ(fs::path(fileName).filename().string())));
    item->setToolTip(ToQ(fileName));
    item->setIcon(RatingIcon(qrNotScanned));
    FileList->addItem(item);
    return true;
}

void TMPEGAnalyzeForm::ScanFiles() {
    // The worker gets its own list of names and does not read FRows while the window can still use
    // it.
    std::vector<std::string> files;
    for (const TMPEGNode& n : FRows)
        files.push_back(n.Filename);
    // Old bitrates go first. If this scan is then cancelled, BitrateItem finds nothing in the
    // empty list and returns null.
    FBRFilesList.clear();
    FScanAborted = false;

    // Analyse scans before the form is shown, and then the caller's window is the parent the user
    // can see.
    TSmallProgressForm progress(isVisible() ? this : parentWidget());
    const int count = static_cast<int>(files.size());
    progress.SetParams(0, count, QString(), MPEGAText(30));
    progress.ActivateFilename(false);
    // The worker waits while the dialog shows each file, so a Cancel pressed there is
    // seen before the next file starts.
    TMainThreadCall mainThread(&progress);
    TAnalyzeCallbacks callbacks;
    // Called on the worker; mainThread.Run carries the update over to the thread of the dialog.
    // The first of 3 files arrives as index 0 and is shown as 1 of 3, while FileProgress passes on
    // the 0.
    callbacks.Progress = [&](size_t index, size_t, const std::string& name) {
        mainThread.Run([&] {
            const int i = static_cast<int>(index);
            progress.SetParams(i + 1, count, QString(), MPEGAText(29, {i + 1, count}));
            progress.SetFilename(ToQ(name));
            Q_EMIT FileProgress(i, count);
        });
    };
    // The closing call is queued, so even a worker that finishes before exec has begun closes the
    // dialog: the event waits for the dialog's loop. A direct call would come too early and from
    // the wrong thread.
    TMP3AnalyzeWaitThread run(files, RatingTexts(), FLACTester(), callbacks, [&progress] {
        QMetaObject::invokeMethod(
            &progress, [&progress] { progress.done(QDialog::Accepted); }, Qt::QueuedConnection);
    });
    // Cancel does not close the dialog. It asks the worker to stop, and the worker's closing call
    // ends exec; the disabled button prevents a second request.
    connect(progress.CancelButton, &QPushButton::clicked, &progress, [&] {
        FScanAborted = true;
        run.Terminate();
        progress.CancelButton->setEnabled(false);
    });
    run.Start();
    progress.exec();
    // Abandon has to come before WaitFor. Once exec is over no event loop serves the worker's
    // calls, and a worker still waiting in Run would block WaitFor. The wait itself is needed
    // because the callbacks refer to local objects of this function.
    mainThread.Abandon();
    run.WaitFor();
    // After a cancel the partial results are dropped and the rows keep what they had.
    if (FScanAborted) return;

    // Results come in file order, one per row.
    const auto& results = run.AnalyzeThread().ResultList();
    for (size_t i = 0; i < results.size() && i < FRows.size(); ++i)
        FRows[i] = results[i].Item;
    // BRCIndex in a row counts into this list, so both have to come from the same run.
    FBRFilesList = run.AnalyzeThread().BRFilesList();
    FScanned = true;
    UpdateRows();
    // Setting the current row shows the details through currentRowChanged. If a row is current
    // already, that signal would not come, so the details are refreshed directly.
    if (isVisible() && FileList->currentRow() < 0 && FileList->count() > 0)
        FileList->setCurrentRow(0);
    else
        ShowDetails(FileList->currentRow());
}

void TMPEGAnalyzeForm::showEvent(QShowEvent* event) {
    TUIBaseForm::showEvent(event);
    // The first row is picked here because ScanFiles usually ends before the window is visible.
    // Picking it makes ShowDetails create a report page, which AnalyseFilesSilent avoids by not
    // showing the form.
    if (FScanned && FileList->currentRow() < 0 && FileList->count() > 0) FileList->setCurrentRow(0);
}

void TMPEGAnalyzeForm::ShowFLACWarning() {
    if (FFLACInvolved && !FFLACEXEExists) FDialogs.Error(this, MPEGAText(36));
}

std::vector<TAnalyseResult> TMPEGAnalyzeForm::GetResultAsList() const {
    // Only qrGood gives 0. The other ratings give 1, and so does a file that could not be scanned.
    std::vector<TAnalyseResult> out;
    for (const TMPEGNode& n : FRows)
        out.push_back({n.Filename, n.Quality == qrGood ? 0 : 1});
    return out;
}

const TBitrateItem* TMPEGAnalyzeForm::BitrateItem(int row) const {
    if (row < 0 || row >= FileCount()) return nullptr;
    // A row without bitrates, such as one whose index is negative, yields null. The pointer leads
    // into FBRFilesList and is valid until the next ScanFiles.
    const int index = FRows[static_cast<size_t>(row)].BRCIndex;
    return index >= 0 && index < static_cast<int>(FBRFilesList.size())
               ? &FBRFilesList[static_cast<size_t>(index)]
               : nullptr;
}

int TMPEGAnalyzeForm::CurrentRow() const {
    return FileList->currentRow();
}

void TMPEGAnalyzeForm::UpdateRows() {
    for (int i = 0; i < FileList->count(); ++i) {
        const TQualityRating q = FRows[static_cast<size_t>(i)].Quality;
        QListWidgetItem* item = FileList->item(i);
        item->setIcon(RatingIcon(q));
        // The background knows just good and bad; the finer grades show in the icon. An unscanned
        // row has its colour removed and falls back to that of the list.
        if (q == qrGood)
            item->setBackground(kGoodColour);
        else if (q != qrNotScanned)
            item->setBackground(kBadColour);
        else
            item->setData(Qt::BackgroundRole, QVariant());
    }
}

void TMPEGAnalyzeForm::ShowDetails(int row) {
    // Reached with -1 at the start and when no row is current. The old texts are cleared so that
    // they do not seem to belong to another file.
    if (row < 0 || row >= FileCount()) {
        for (QLabel* l : {FileValue, QualityValue, QualityIcon, SyncErrorsValue, XingValue})
            l->clear();
        NoReportLabel->clear();
        DetailsStack->setCurrentWidget(NoReportLabel);
        return;
    }
    const TMPEGNode& n = FRows[static_cast<size_t>(row)];
    FileValue->setText(MPEGAText(6) + QLatin1Char(' ') + OneLine(ToQ(n.Filename)));
    FileValue->setToolTip(ToQ(n.Filename));
    QualityValue->setText(MPEGAText(7) + QLatin1Char(' ') + MPEGAText(n.Quality + 1));
    QualityIcon->setPixmap(RatingIcon(n.Quality).pixmap(16, 16));
    const bool flac = AnalysisKind(n.Filename) == TAnalysisKind::FLAC;
    const bool scanned = n.Quality != qrNotScanned;
    // Sync errors and the Xing header belong to MPEG streams, so a FLAC row hides both lines, as
    // does a row without a result.
    SyncErrorsValue->setVisible(scanned && !flac);
    XingValue->setVisible(scanned && !flac);
    if (!scanned) {
        // A file that could not be read says why.
        NoReportLabel->setText(
            MPEGAText(33) +
            (n.Error.empty() ? QString() : QStringLiteral("\n\n") + OneLine(ToQ(n.Error))));
        DetailsStack->setCurrentWidget(NoReportLabel);
        return;
    }
    SyncErrorsValue->setText(MPEGAText(25, {static_cast<long long>(n.SyncErrors)}));
    // A broken header, or a constant bitrate marked as variable, goes before the plain VBR text: a
    // VBR file with a broken header shows text 26 and not 27.
    XingValue->setText(MPEGAText(n.BrokenXINGHeader || n.CBRButVBR ? 26 : n.VBRFile ? 27 : 28));
    if (flac) {
        FLACResultLabel->setText(MPEGAText(n.HasFLACError ? 35 : 34));
        // The two lines have content only after a failed test, so they are hidden for a good file.
        FLACErrorLabel->setVisible(n.HasFLACError);
        FLACStateLabel->setVisible(n.HasFLACError);
        FLACErrorLabel->setText(MPEGAText(31) + QLatin1Char(' ') + OneLine(ToQ(n.FLACError)));
        FLACStateLabel->setText(MPEGAText(32) + QLatin1Char(' ') + OneLine(ToQ(n.FLACState)));
        FLACID3v2Label->setVisible(n.FLACHasID3v2);
        FLACID3v2Label->setText(MPEGAText(23));
        DetailsStack->setCurrentIndex(2);
        return;
    }
    const TBitrateItem* bitrates = BitrateItem(row);
    // Without a bitrate entry the chart gets an empty list, which also removes the bars of the row
    // shown before.
    Chart->SetData(MPEGAText(9, {static_cast<long long>(n.Bitrate)}),
                   bitrates ? bitrates->NumberList() : std::vector<TNumberItem>());
    DetailsStack->setCurrentWidget(DetailsPages);
    ShowReportPage(row);
}

void TMPEGAnalyzeForm::ShowReportPage(int row) {
    std::string& page = FPages[static_cast<size_t>(row)];
    // The page is written when its row is first shown and reused afterwards. A failed attempt
    // leaves the entry empty, so the next visit to the row tries again. The reference stores the
    // name straight into FPages, where the destructor finds it for removal.
    if (page.empty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const std::string target = ACGlobal().GetUniquePictureFilename("html", kPagePrefix);
        page = TMPEGReportProducer::CreateReport(FRows[static_cast<size_t>(row)].Report, target,
                                                 ACGlobal().GetTemplatePath());
        QApplication::restoreOverrideCursor();
    }
    QFile file(ToQ(page));
    if (page.empty() || !file.open(QIODevice::ReadOnly)) {
        ReportBrowser->clear();
        return;
    }
    QString html = QString::fromUtf8(file.readAll());
    // A byte order mark left at the start would otherwise be handed to the browser as part of the
    // page.
    if (html.startsWith(QChar(0xFEFF))) html.remove(0, 1);
    ReportBrowser->setHtml(html);
}

void TMPEGAnalyzeForm::UpdateActions() {
    const int row = FileList->currentRow();
    // Both are needed, as a row can be current without being selected. The test also guards the
    // access to FRows in the next statement, which must not happen with row -1.
    const bool any = row >= 0 && !FileList->selectedItems().isEmpty();
    // A single report is offered for MPEG files only; FLAC reports are written by
    // SaveAllReportsTo.
    SaveReportAction->setEnabled(any && AnalysisKind(FRows[static_cast<size_t>(row)].Filename) ==
                                            TAnalysisKind::MPEG);
    SaveAllReportsAction->setEnabled(FScanned && FileCount() > 0);
    SaveBadFilesAction->setEnabled(FScanned && FileCount() > 0);
    PropertiesAction->setEnabled(any && FDialogs.CanShowProperties());
}

QString TMPEGAnalyzeForm::SaveReportTo(int row, const std::string& target) const {
    // FLAC rows have no MPEG report data to fill a template with, so a separate function writes
    // their report from the row itself and a few texts.
    const TMPEGNode& n = FRows[static_cast<size_t>(row)];
    const std::string saved =
        AnalysisKind(n.Filename) == TAnalysisKind::FLAC
            ? TMPEGReportProducer::CreateFLACReport(n, target,
                                                    {FromQ(MPEGAText(34)), FromQ(MPEGAText(35)),
                                                     FromQ(MPEGAText(38)),
                                                     ACGlobal().TM().Lookup("MP3AXSL", 4)})
            : TMPEGReportProducer::CreateReport(n.Report, target, ACGlobal().GetTemplatePath());
    // An empty string means success; otherwise the result is a message ready for display, ending
    // in the target's name.
    return saved.empty() ? MPEGAText(12) + ToQ(target) : QString();
}

void TMPEGAnalyzeForm::SaveReport() {
    const int row = FileList->currentRow();
    // Checked here too, so that a call that does not come through the action obeys the same
    // conditions.
    if (row < 0 || !SaveReportAction->isEnabled()) return;
    const QString target =
        FDialogs.SaveFile(this, QString::fromLatin1(kReportCaption),
                          ToQ(WithExtension(FRows[static_cast<size_t>(row)].Filename, ".html")),
                          QString::fromLatin1(kReportFilter));
    if (target.isEmpty()) return;
    if (const QString why = SaveReportTo(row, PathFromQ(target)); !why.isEmpty())
        FDialogs.Error(this, why);
}

void TMPEGAnalyzeForm::SaveAllReportsTo(const std::string& folder) {
    // Used for the whole batch, since files from different folders may have the same name while
    // their reports go into one folder.
    std::set<std::string> taken;
    std::vector<std::string> targets;
    int existing = 0;
    for (const TMPEGNode& n : FRows) {
        targets.push_back(TMPEGReportProducer::ReportFileName(folder, n.Filename, taken));
        std::error_code ec;
        if (fs::exists(targets.back(), ec)) ++existing;
    }
    // One question covers the batch and is asked only if a target already exists. The targets are
    // fixed beforehand, so the number in the question matches the files at stake.
    const bool replace = existing > 0 && FDialogs.Confirm(this, MPEGAText(37, {existing}));
    for (int i = 0; i < FileCount(); ++i) {
        const std::string& target = targets[static_cast<size_t>(i)];
        std::error_code ec;
        // After a "no" the existing reports are left alone and the missing ones are still written.
        // A target that appeared since the count is skipped as well.
        if (!replace && fs::exists(target, ec)) continue;
        // A failure is reported for its own file and does not stop the rest.
        if (const QString why = SaveReportTo(i, target); !why.isEmpty()) FDialogs.Error(this, why);
    }
}

void TMPEGAnalyzeForm::SaveAllReports() {
    if (FRows.empty()) return;
    // The action's text serves as the dialog title. The & that marks its shortcut key is removed
    // from a copy, so the menu entry keeps it.
    const QString folder =
        FDialogs.ChooseFolder(this, SaveAllReportsAction->text().remove(QLatin1Char('&')),
                              ToQ(fs::path(FRows.front().Filename).parent_path().string()));
    if (!folder.isEmpty()) SaveAllReportsTo(PathFromQ(folder));
}

QString TMPEGAnalyzeForm::SaveBadFilesTo(const std::string& target) const {
    // Lists only rows rated qrBad, one full path per line. The grades in between and unscanned
    // files are left out, although GetResultAsList returns 1 for them.
    std::string text;
    for (const TMPEGNode& n : FRows)
        if (n.Quality == qrBad) text += n.Filename + "\n";
    const TFileStatus s =
        ReplaceFile(target, [&](int fd) { return WriteAll(fd, text.data(), text.size(), target); });
    return s.Ok() ? QString() : ToQ(s.Error);
}

void TMPEGAnalyzeForm::SaveBadFiles() {
    if (FRows.empty()) return;
    // Suggests a name in the folder of the first file, even if the other files come from
    // elsewhere.
    const QString target = FDialogs.SaveFile(
        this, SaveBadFilesAction->text().remove(QLatin1Char('&')),
        ToQ((fs::path(FRows.front().Filename).parent_path() / "bad files.txt").string()),
        QString::fromLatin1(kTextFilter));
    if (target.isEmpty()) return;
    if (const QString why = SaveBadFilesTo(PathFromQ(target)); !why.isEmpty())
        FDialogs.Error(this, why);
}

void TMPEGAnalyzeForm::ShowProperties() {
    const int row = FileList->currentRow();
    if (row >= 0 && PropertiesAction->isEnabled())
        FDialogs.ShowProperties(this, FRows[static_cast<size_t>(row)].Filename);
}

void TMPEGAnalyzeForm::Analyse(QWidget* parent, IMainFormDialogs& dialogs,
                               const std::vector<std::string>& files) {
    TMPEGAnalyzeForm form(parent, dialogs);
    for (const std::string& f : files)
        form.AddFileCallback(f);
    // Nothing could be added, so no window opens and one message gives the reason.
    if (form.FileCount() == 0) {
        // FLAC files alone, without the tool: that is the reason to give.
        if (form.FFLACInvolved && !form.FFLACEXEExists)
            form.ShowFLACWarning();
        else
            dialogs.Information(parent, MiscText(9));
        return;
    }
    form.ScanFiles();
    // A cancelled scan ends the whole call: the window is not shown and the FLAC warning is left
    // out.
    if (form.ScanAborted()) return;
    // Reached when FLAC files were refused but others were analysed; the user learns of the gap
    // before seeing the list.
    form.ShowFLACWarning();
    form.exec();
}

std::vector<TAnalyseResult>
TMPEGAnalyzeForm::AnalyseFilesSilent(QWidget* parent, IMainFormDialogs& dialogs,
                                     const std::vector<std::string>& files) {
    TMPEGAnalyzeForm form(parent, dialogs);
    for (const std::string& f : files)
        form.AddFileCallback(f);
    // The result is empty both here and after a cancel, so the caller cannot tell the two apart
    // from the list alone.
    if (form.FileCount() == 0) return {};
    form.ScanFiles();
    // A cancelled analysis found nothing: its files are not reported as damaged.
    if (form.ScanAborted()) return {};
    return form.GetResultAsList();
}

} // namespace zelvic::ui
