/*
 * Turns the outcome of a conversion or analysis run into rows, a headline and a modal dialog.
 * SummaryRows merges the run's separate lists into one list of rows, and SummaryTitle picks the
 * headline from the same data. The constructor fills the list from those rows, keeps the raw file
 * name and the full text as item data, and lets FinishCreate translate and size the window before
 * it sets the title again and picks the current row. SetDetailsShown then switches between a fixed
 * short window and a taller one whose height can change.
 */
#include "ui/TranscodeSummaryForm.h"

#include "base/Ascii.h"
#include "ui/QtText.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>

namespace zelvic::ui {

namespace {

// Both heights are lower bounds: SetDetailsShown goes above them when the controls need more room.
constexpr int kCollapsedHeight = 216;
constexpr int kExpandedHeight = 509;

// The analysis results are read directly as well as through the rows, so a result that names no
// entry of the file list, and so has no row, still counts.
bool AnyProblem(const TRunSummary& s, const std::vector<TSummaryRow>& rows) {
    if (s.AnalyseResults)
        for (const auto& r : *s.AnalyseResults)
            if (r.Result != 0) return true;
    for (const auto& row : rows)
        if (row.Kind == srkProblem) return true;
    return false;
}

// Gives the first match, or nullptr for a null list or no match. The pointer leads into the list
// itself and is valid only as long as the list is left unchanged.
const TEncoderErrorItem* ItemFor(const TEncoderErrorList* list, const std::string& source) {
    if (list)
        for (const auto& item : *list)
            if (text::SameText(item.Filename, source)) return &item;
    return nullptr;
}

} // namespace

// Gives one row for each entry of the file list, in its order, and then one for each skipped file.
// Null lists add no rows.
std::vector<TSummaryRow> SummaryRows(const TRunSummary& s) {
    std::vector<TSummaryRow> rows;
    const std::string converted = FromQ(MiscText(44));
    if (s.FileList) {
        // An empty list of results counts as no analysis, so the conversion rules below apply.
        const bool analysed = s.AnalyseResults && !s.AnalyseResults->empty();
        // emplace leaves an existing key alone: when two results name the same file, the first one
        // stands.
        std::unordered_map<std::string, int> results;
        if (analysed)
            for (const auto& r : *s.AnalyseResults)
                results.emplace(r.Filename, r.Result);
        // Two names are in play: the NotHeld and Errors lists are searched by the source name,
        // OldFilename, the analysis results by the output name, Filename.
        for (const auto& e : s.FileList->Items()) {
            // A converted file names what its new format could not take.
            const TEncoderErrorItem* notHeld = ItemFor(s.NotHeld, e.OldFilename);
            const std::string done = notHeld ? FromQ(MiscText(216, {notHeld->Error})) : converted;
            if (analysed) {
                // After an analysis a result of 1 makes a problem row. An entry without a result
                // gets the plain text, and neither the error list nor a cancel is looked at.
                const auto it = results.find(e.Filename);
                if (it != results.end() && it->second == 1)
                    rows.push_back({e.Filename, FromQ(MiscText(43)), srkProblem});
                else
                    rows.push_back({e.Filename, done, srkPlain});
                continue;
            }
            const TEncoderErrorItem* error = ItemFor(s.Errors, e.OldFilename);
            // The order decides: a file with an error is a problem even in a cancelled run. An
            // error with empty text is passed over. Problem and skipped rows here name the source,
            // plain ones the output.
            if (error && !error->Error.empty())
                rows.push_back({e.OldFilename, error->Error, srkProblem});
            else if (s.Cancelled && !e.Modified)
                rows.push_back({e.OldFilename, FromQ(MiscText(264)), srkSkipped});
            else
                rows.push_back({e.Filename, done, srkPlain});
        }
    }
    if (s.Skipped)
        for (const auto& item : *s.Skipped)
            rows.push_back({item.Filename, item.Reason, srkSkipped});
    return rows;
}

// The first case that fits wins: a cancelled run, then an empty file list, then any problem, and
// last plain success with the number of files.
QString SummaryTitle(const TRunSummary& summary) {
    const std::size_t count = summary.FileList ? summary.FileList->Count() : 0;
    if (summary.Cancelled) {
        // Counts the entries marked Modified, so a run of five files cancelled after two were
        // marked gives 2.
        long long kept = 0;
        if (summary.FileList)
            for (const auto& e : summary.FileList->Items())
                kept += e.Modified;
        return MiscText(265, {kept});
    }
    if (count == 0) {
        // Every file was left out: say why, once when the reason is the same for all.
        if (!summary.Skipped || summary.Skipped->empty()) return MiscText(38);
        // Each reason is compared with the first one; a single different reason is enough for the
        // general text.
        const std::string& first = summary.Skipped->front().Reason;
        for (const auto& item : *summary.Skipped)
            if (item.Reason != first) return MiscText(267);
        return MiscText(266, {first});
    }
    if (AnyProblem(summary, SummaryRows(summary))) return MiscText(37);
    return MiscText(count == 1 ? 40 : 34, {static_cast<int>(count)});
}

// The summary is only read during construction: rows, title and output folder are copied, so the
// handlers connected here do not refer to it.
TTranscodeSummaryForm::TTranscodeSummaryForm(QWidget* parent, const TRunSummary& summary,
                                             TFileAction openFolder, TFileAction properties)
    : TUIBaseForm("TranscodeSummaryForm", false, parent), FOutputFolder(summary.OutputFolder) {
    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setWordWrap(true);
    QFont big(QStringLiteral("Arial"), 14);
    big.setBold(true);
    TitleLabel->setFont(big);
    // Silver on the window's own light grey would hardly be readable: the title takes the
    // palette's muted text colour, which stays legible in light and dark themes.
    QPalette muted = TitleLabel->palette();
    muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
    TitleLabel->setPalette(muted);

    ShowDetailsLink = new QPushButton(this);
    ShowDetailsLink->setObjectName(QStringLiteral("ShowDetailsLink"));
    HideDetailsLink = new QPushButton(this);
    HideDetailsLink->setObjectName(QStringLiteral("HideDetailsLink"));
    for (QPushButton* link : {ShowDetailsLink, HideDetailsLink}) {
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); "
                                           "text-decoration: underline; border: none; }"));
    }
    connect(ShowDetailsLink, &QPushButton::clicked, this, [this] { SetDetailsShown(true); });
    connect(HideDetailsLink, &QPushButton::clicked, this, [this] { SetDetailsShown(false); });

    ResultList = new QTreeWidget(this);
    ResultList->setObjectName(QStringLiteral("ResultList"));
    ResultList->setColumnCount(2);
    ResultList->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Result")});
    ResultList->setRootIsDecorated(false);
    ResultList->setUniformRowHeights(true);
    ResultList->setTextElideMode(Qt::ElideMiddle);
    ResultList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ResultList->setContextMenuPolicy(Qt::CustomContextMenu);
    const std::vector<TSummaryRow> rows = SummaryRows(summary);
    const QColor problem = QColor(0xB0, 0x00, 0x20);
    const QColor skipped = palette().color(QPalette::PlaceholderText);
    for (const TSummaryRow& r : rows) {
        auto* item = new QTreeWidgetItem(ResultList);
        // Line breaks would upset the uniform row heights, so the cells get one-line texts; the
        // result's tooltip keeps the full text.
        item->setText(0, OneLine(ToQ(r.Filename)));
        item->setToolTip(0, item->text(0));
        item->setText(1, OneLine(ToQ(r.Result)));
        item->setToolTip(1, ToQ(r.Result));
        // The exact bytes of the name are kept for the Properties action, because the cell's text
        // has been through OneLine. The next role holds name and result for the pane below the
        // list.
        item->setData(0, Qt::UserRole, QByteArray::fromStdString(r.Filename));
        item->setData(0, Qt::UserRole + 1, ToQ(r.Filename + "\n" + r.Result));
        if (r.Kind == srkPlain) continue;
        QFont f = ResultList->font();
        f.setBold(r.Kind == srkProblem);
        f.setItalic(r.Kind == srkSkipped);
        for (int c = 0; c < 2; ++c) {
            item->setFont(c, f);
            item->setForeground(c, r.Kind == srkProblem ? problem : skipped);
        }
    }
    ResultList->header()->resizeSection(0, 420);
    // The list has room for a line of each; the pane below shows the current row whole.
    DetailsLabel = new QLabel(this);
    DetailsLabel->setObjectName(QStringLiteral("DetailsLabel"));
    DetailsLabel->setWordWrap(true);
    // Plain text keeps a name or message with characters such as < from being taken for rich text.
    DetailsLabel->setTextFormat(Qt::PlainText);
    DetailsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DetailsLabel->setFrameShape(QFrame::StyledPanel);
    DetailsLabel->setMargin(4);
    // Connected before the first row is made current at the end of the constructor, so that this
    // choice fills the pane too.
    connect(ResultList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        DetailsLabel->setText(item ? item->data(0, Qt::UserRole + 1).toString() : QString());
    });
    // The fixed width is set by what the dialog holds: room for a path and a result.
    ResultList->setMinimumWidth(660);

    PropertiesAction = new QAction(this);
    PropertiesAction->setObjectName(QStringLiteral("PropertiesAction"));
    PropertiesAction->setEnabled(false);
    connect(ResultList, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Needs both a callback and a selected row. The handler reads the member when it runs, so
        // it does not matter that FProperties is set further down.
        PropertiesAction->setEnabled(FProperties && !ResultList->selectedItems().isEmpty());
    });
    connect(PropertiesAction, &QAction::triggered, this, [this] {
        const auto selected = ResultList->selectedItems();
        if (selected.isEmpty() || !FProperties) return;
        // Several rows can be selected, but only the first item Qt returns is passed on.
        FProperties(selected.front()->data(0, Qt::UserRole).toByteArray().toStdString());
    });
    connect(ResultList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(PropertiesAction);
        // The list reports the point in the coordinates of its viewport, which starts below the
        // header, so the viewport must do the mapping.
        menu.exec(ResultList->viewport()->mapToGlobal(at));
    });

    OpenFolderButton = new QPushButton(this);
    OpenFolderButton->setObjectName(QStringLiteral("OpenFolderButton"));
    OpenFolderButton->setVisible(!FOutputFolder.empty());
    connect(OpenFolderButton, &QPushButton::clicked, this, [this, openFolder] {
        if (openFolder) openFolder(FOutputFolder);
    });
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &TTranscodeSummaryForm::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TitleLabel);
    auto* links = new QHBoxLayout;
    links->addWidget(ShowDetailsLink);
    links->addWidget(HideDetailsLink);
    links->addStretch(1);
    layout->addLayout(links);
    layout->addWidget(ResultList, 1);
    layout->addWidget(DetailsLabel);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(OpenFolderButton);
    bottom->addStretch(1);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    FProperties = std::move(properties);
    // Set before FinishCreate so that the size worked out there allows for the real title, and
    // again after it because translation can replace a label's text.
    TitleLabel->setText(SummaryTitle(summary));
    resize(600, kCollapsedHeight);
    FinishCreate();
    // The title is the run's, not a fixed text.
    TitleLabel->setText(SummaryTitle(summary));
    // The first row that says what went wrong, else the first row, is the current one.
    const auto first = std::find_if(rows.begin(), rows.end(),
                                    [](const TSummaryRow& r) { return r.Kind != srkPlain; });
    // With rows plain, plain, skipped, row 2 becomes current. NoUpdate leaves it unselected, so
    // the pane is filled while the Properties action stays disabled until the user selects a row.
    if (!rows.empty())
        ResultList->setCurrentItem(
            ResultList->topLevelItem(first == rows.end() ? 0
                                                         : static_cast<int>(first - rows.begin())),
            0, QItemSelectionModel::NoUpdate);
    // A cancelled run or one that converted nothing shows its files at once.
    SetDetailsShown(AnyProblem(summary, rows) || summary.Cancelled ||
                    (summary.FileList && summary.FileList->Count() == 0 && !rows.empty()));
    // The height has changed since the base centred it.
    if (parentWidget()) CenterWindowOver(*this, *parentWidget()->window());
}

// Visibility changes first and the layout is activated next, so that the size hints read below
// already count only the visible controls.
void TTranscodeSummaryForm::SetDetailsShown(bool shown) {
    ResultList->setVisible(shown);
    DetailsLabel->setVisible(shown);
    ShowDetailsLink->setVisible(!shown);
    HideDetailsLink->setVisible(shown);
    layout()->activate();
    const int least = sizeHint().height();
    if (shown) {
        // Lifts the fixed height set by FinishCreate or by an earlier collapse; without this the
        // resize would have no effect. A needed height of 430 gives 509, one of 560 gives 560.
        setMinimumHeight(least);
        setMaximumHeight(QWIDGETSIZE_MAX);
        resize(width(), std::max(kExpandedHeight, least));
    } else {
        // A long wrapped title can need more than the usual height: a hint of 180 gives 216, one
        // of 240 gives 240.
        const int h = std::max(kCollapsedHeight, minimumSizeHint().height());
        setFixedHeight(h);
    }
}

void TTranscodeSummaryForm::ViewConversionResults(QWidget* parent, const TRunSummary& summary,
                                                  TFileAction openFolder, TFileAction properties) {
    // Lives on the stack for the length of the modal loop, so both callbacks must stay usable
    // until exec returns.
    TTranscodeSummaryForm form(parent, summary, std::move(openFolder), std::move(properties));
    form.exec();
}

} // namespace zelvic::ui
