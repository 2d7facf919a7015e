#include "ui/PrecheckForm.h"

#include "app/ACGlobal.h"
#include "base/Ascii.h"
#include "engine/ToolFileList.h"
#include "ui/QtText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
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

TSourceKind SourceKindOf(const std::string& fileName) {
    const std::string ext = text::UpperAscii(std::filesystem::path(fileName).extension().string());
    for (const TKindRow& k : kKinds)
        if (k.Extension == ext) return {k.Lossy, k.Text};
    return {};
}

std::vector<TPreConvertItem> FindPreConvertItems(const TToolFileList& list,
                                                 const TPreCheckInput& input) {
    std::vector<TPreConvertItem> items;
    const bool lossless =
        input.Mode == emToWAVE || input.Mode == emToFLAC || input.Mode == emToWAVPack;
    for (const auto& entry : list.Items()) {
        const TSourceKind kind = SourceKindOf(entry.Filename);
        if (!kind.Lossy) continue;
        if (lossless) {
            items.push_back(
                {entry.Filename, FromQ(MiscText(35, {std::string(kind.Text), input.FormatName}))});
            continue;
        }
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
    const auto items = FindPreConvertItems(list, input);
    if (items.empty()) return true;
    switch (ask(items)) {
    case pcrSkip:
        for (const auto& item : items) {
            list.SetSkippedByFilename(item.Filename, true);
            skipped.push_back({item.Filename, FromQ(MiscText(42)) + " " + item.Reason});
        }
        return true;
    case pcrConvertAnyway:
        return true;
    default:
        return false;
    }
}

TPrecheckForm::TPrecheckForm(QWidget* parent, const std::vector<TPreConvertItem>& items)
    : TUIBaseForm("PrecheckForm", true, parent) {
    auto* header = new QLabel(this);
    header->setObjectName(QStringLiteral("HeaderLabel"));
    header->setWordWrap(true);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    WarningList = new QTreeWidget(this);
    WarningList->setObjectName(QStringLiteral("WarningList"));
    WarningList->setColumnCount(2);
    WarningList->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Warning")});
    WarningList->setRootIsDecorated(false);
    WarningList->setAlternatingRowColors(true);
    WarningList->setWordWrap(true);
    WarningList->setSelectionMode(QAbstractItemView::NoSelection);
    for (const auto& item : items) {
        auto* row = new QTreeWidgetItem(WarningList);
        row->setText(0, OneLine(ToQ(item.Filename)));
        row->setToolTip(0, row->text(0));
        row->setText(1, ToQ(item.Reason));
        row->setToolTip(1, row->text(1));
    }
    WarningList->header()->resizeSection(0, 300);
    auto* action = new QLabel(this);
    action->setObjectName(QStringLiteral("ActionLabel"));
    SkipRadioButton = new QRadioButton(this);
    SkipRadioButton->setObjectName(QStringLiteral("SkipRadioButton"));
    ConvertAnywayRadioButton = new QRadioButton(this);
    ConvertAnywayRadioButton->setObjectName(QStringLiteral("ConvertAnywayRadioButton"));
    (ACGlobal().Reg().GetInteger("PrecheckOption", 0) == 1 ? ConvertAnywayRadioButton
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
    resize(720, 420);
    FinishCreate();
}

void TPrecheckForm::accept() {
    TACRegistryUnit& reg = ACGlobal().Reg();
    if (SkipRadioButton->isChecked()) {
        reg.SetInteger("PrecheckOption", 0);
        FResult = pcrSkip;
    } else if (ConvertAnywayRadioButton->isChecked()) {
        reg.SetInteger("PrecheckOption", 1);
        FResult = pcrConvertAnyway;
    } else {
        FResult = pcrUndefined;
    }
    TUIBaseForm::accept();
}

void TPrecheckForm::reject() {
    FResult = pcrAbort;
    TUIBaseForm::reject();
}

TPreConvertResult TPrecheckForm::PreConversionChecks(QWidget* parent,
                                                     const std::vector<TPreConvertItem>& items) {
    TPrecheckForm form(parent, items);
    form.exec();
    return form.Result();
}

} // namespace zelvic::ui
