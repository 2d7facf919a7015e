/*
 * Finds the conversions in a file list that cannot gain quality and lets the user decide about
 * them before a run starts. A source counts as lossy by its extension alone; it is then reported
 * either because the output is lossless or because its bit rate is below the output's.
 * RunPreCheckPass collects these items, passes them to a callback and applies the answer to the
 * list, and PreConversionChecks can serve as that callback once a parent is bound. The dialog
 * leaves the file list alone: it returns a result and keeps the last confirmed choice in the
 * settings.
 */
#include "ui/PrecheckForm.h"

#include "app/ACGlobal.h"
#include "app/SettingKeys.h"
#include "base/Ascii.h"
#include "engine/ToolFileList.h"
#include "ui/QtText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <filesystem>
#include <unordered_map>

namespace zelvic::ui {

namespace {

struct TKindRow {
    std::string_view Extension; // upper case, with the dot
    bool Lossy;
    std::string_view Text;
};

// The lookup compares Extension exactly with an upper-cased suffix, so a row in lower case or
// without its dot would never match. Text views string literals, which is why SourceKindOf can
// hand it out without a copy.
constexpr std::array<TKindRow, 19> kKinds = {{
    {".MP3", true, "MPEG Audio"},
    {".MP2", true, "MPEG Audio"},
    {".MPC", true, "MPEG Plus"},
    {".MP+", true, "MPEG Plus"},
    {".OGG", true, "Vorbis"},
    {".WMA", true, "Windows Media Audio"},
    {".AAC", true, "AAC"},
    {".M4A", true, "AAC Audio File"},
    {".MP4", true, "AAC Audio File"},
    {".M4B", true, "AAC Audio Book File"},
    {".M4P", true, "Protected AAC Audio File"},
    {".FLAC", false, "Flac"},
    {".FLA", false, "Flac"},
    {".APE", false, "Monkey Audio"},
    {".WAV", false, "WAVE File"},
    {".WAVE", false, "WAVE File"},
    {".WV", false, "WavePack"},
    {".WVC", false, "WavePack"},
    {".CDA", false, "CD-Audio"},
}};

} // namespace

// "Song.mp3" gives ".MP3" and so lossy, "MPEG Audio". Only the last suffix counts, and the file
// itself is not opened. An extension that is not in the table yields the default, not lossy with
// an empty Text, so such files never raise a warning.
TSourceKind SourceKindOf(const std::string& fileName) {
    const std::string ext = text::UpperAscii(std::filesystem::path(fileName).extension().string());
    for (const TKindRow& k : kKinds)
        if (k.Extension == ext) return {k.Lossy, k.Text};
    return {};
}

std::vector<TPreConvertItem> FindPreConvertItems(const TToolFileList& list,
                                                 const TPreCheckInput& input) {
    std::vector<TPreConvertItem> items;
    // A mode without a known format gives null here and is handled like a lossy output, so its
    // sources go through the bit rate comparison.
    const TEncoderFormat* format = FindEncoderFormat(input.Mode);
    const bool lossless = format && format->Lossless;
    for (const auto& entry : list.Items()) {
        const TSourceKind kind = SourceKindOf(entry.Filename);
        if (!kind.Lossy) continue;
        // For a lossless output the bit rate plays no part: an MP3 going to FLAC is reported
        // whatever its rate, and SourceBitrate is not called.
        if (lossless) {
            items.push_back(
                {entry.Filename, FromQ(MiscText(35, {std::string(kind.Text), input.FormatName}))});
            continue;
        }
        // A missing callback counts as an unknown rate. With an output of 192, a source of 128 is
        // reported, while one of 192 or 256 is not; an OutputBitrate of 0 reports nothing.
        const int bitrate = input.SourceBitrate ? input.SourceBitrate(entry.Filename) : -1;
        // A bit rate that is not known (no row, or a file that could not be read) is no
        // reason to warn: the comparison would only guess.
        if (bitrate > 0 && bitrate < input.OutputBitrate)
            items.push_back({entry.Filename, FromQ(MiscText(36, {bitrate, input.OutputBitrate}))});
    }
    return items;
}

bool RunPreCheckPass(
    TToolFileList& list, std::vector<TPreConvertItem>& skipped, const TPreCheckInput& input,
    const std::function<TPreConvertResult(const std::vector<TPreConvertItem>&)>& ask) {
    // The items are complete before any file is marked, so the list is not changed while it is
    // being walked.
    const auto items = FindPreConvertItems(list, input);
    if (items.empty()) return true;
    switch (ask(items)) {
    case pcrSkip:
        // Both records are needed: the mark in list concerns the run, while skipped carries the
        // reason. Entries already in skipped stay, as new ones are appended.
        for (const auto& item : items) {
            list.SetSkippedByFilename(item.Filename, true);
            skipped.push_back({item.Filename, FromQ(MiscText(42)) + " " + item.Reason});
        }
        return true;
    case pcrConvertAnyway:
        return true;
    // pcrAbort and pcrUndefined both end here, so only an explicit choice lets the run start.
    default:
        return false;
    }
}

TPrecheckForm::TPrecheckForm(QWidget* parent, const std::vector<TPreConvertItem>& items)
    : TUIBaseForm("PrecheckForm", true, parent) {
    // The labels and radio buttons get no text here; their object names are what the translation
    // engine finds them by, so renaming one loses its text.
    auto* header = new QLabel(this);
    header->setObjectName(QStringLiteral("HeaderLabel"));
    header->setWordWrap(true);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    WarningList = new QTableWidget(static_cast<int>(items.size()), 2, this);
    WarningList->setObjectName(QStringLiteral("WarningList"));
    WarningList->setHorizontalHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Warning")});
    WarningList->verticalHeader()->hide();
    WarningList->setAlternatingRowColors(true);
    WarningList->setShowGrid(false);
    WarningList->setWordWrap(true);
    WarningList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    WarningList->setSelectionMode(QAbstractItemView::NoSelection);
    WarningList->setFocusPolicy(Qt::NoFocus);
    WarningList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    WarningList->horizontalHeader()->setStretchLastSection(true);
    WarningList->horizontalHeader()->resizeSection(0, 240);
    for (int r = 0; r < static_cast<int>(items.size()); ++r) {
        const TPreConvertItem& item = items[static_cast<std::size_t>(r)];
        // The name in the list, the whole path in the tip; the reasons are sentences
        // that wrap in their column.
        auto* name = new QTableWidgetItem(
            OneLine(ToQ(std::filesystem::path(item.Filename).filename().string())));
        name->setToolTip(OneLine(ToQ(item.Filename)));
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        WarningList->setItem(r, 0, name);
        auto* reason = new QTableWidgetItem(ToQ(item.Reason));
        reason->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        WarningList->setItem(r, 1, reason);
    }
    // A new column width changes where the reasons wrap. The last column stretches with the
    // window, so resizing the window also leads here.
    connect(WarningList->horizontalHeader(), &QHeaderView::sectionResized, WarningList,
            [this] { WarningList->resizeRowsToContents(); });
    auto* action = new QLabel(this);
    action->setObjectName(QStringLiteral("ActionLabel"));
    SkipRadioButton = new QRadioButton(this);
    SkipRadioButton->setObjectName(QStringLiteral("SkipRadioButton"));
    ConvertAnywayRadioButton = new QRadioButton(this);
    ConvertAnywayRadioButton->setObjectName(QStringLiteral("ConvertAnywayRadioButton"));
    (ACGlobal().Reg().GetInteger(setting::kPrecheckOption, 0) == 1 ? ConvertAnywayRadioButton
                                                                   : SkipRadioButton)
        ->setChecked(true);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    auto* abort = buttons->addButton(QDialogButtonBox::Abort);
    abort->setObjectName(QStringLiteral("AbortButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TPrecheckForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TPrecheckForm::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(WarningList, 1);
    layout->addWidget(action);
    layout->addWidget(SkipRadioButton);
    layout->addWidget(ConvertAnywayRadioButton);
    layout->addWidget(buttons);
    resize(760, 420);
    FinishCreate();
    // Once the window has its size, the rows take the height their reasons need.
    QTimer::singleShot(0, WarningList, [this] { WarningList->resizeRowsToContents(); });
}

// Stores the choice as 0 for skip or 1 for convert anyway. The constructor preselects convert
// anyway only for 1; a missing or different value selects skip. FResult is set before the base
// call ends the dialog, since the caller reads it once exec returns.
void TPrecheckForm::accept() {
    TACRegistryUnit& reg = ACGlobal().Reg();
    if (SkipRadioButton->isChecked()) {
        reg.SetInteger(setting::kPrecheckOption, 0);
        FResult = pcrSkip;
    } else if (ConvertAnywayRadioButton->isChecked()) {
        reg.SetInteger(setting::kPrecheckOption, 1);
        FResult = pcrConvertAnyway;
    } else {
        FResult = pcrUndefined;
    }
    TUIBaseForm::accept();
}

// Reached through the Abort button, Escape or closing the window. The stored choice stays as it
// was, so aborting does not alter the next preselection.
void TPrecheckForm::reject() {
    FResult = pcrAbort;
    TUIBaseForm::reject();
}

// The form lives on the stack and exec blocks until it is closed, so the result is read while the
// form still exists.
TPreConvertResult TPrecheckForm::PreConversionChecks(QWidget* parent,
                                                     const std::vector<TPreConvertItem>& items) {
    TPrecheckForm form(parent, items);
    form.exec();
    return form.Result();
}

} // namespace zelvic::ui
