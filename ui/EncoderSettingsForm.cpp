/*
 * Builds the modal settings dialogs of the encoder formats and moves one settings record into
 * their controls and back. ShowEncoderSettings picks the dialog by mode and gives it a reference
 * to the caller's record. Each constructor adds its rows to the common frame, loads the record
 * into them and then calls Finish. OK runs the base accept, which checks CustomArguments, calls
 * Store and only then closes; on Cancel the record stays as it was. Presets and qualities are
 * stored as list indexes, so the order of the items is part of the record's meaning; the WMA
 * dialog instead rebuilds its rate lists from a query and matches them by text.
 */
#include "ui/EncoderSettingsForm.h"

#include "app/ShellWords.h"
#include "engine/bass/Bass.h"
#include "ui/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelvic::ui {

namespace {

// Returns the widget with its own type, so that creating, naming and assigning fit in one
// expression.
template <class T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

void Fill(QComboBox* list, const std::vector<const char*>& items) {
    for (const char* item : items)
        list->addItem(QString::fromUtf8(item));
}

// The choices the format gives the option, each with suffix (the same lists as the
// command line's).
void FillChoices(QComboBox* list, TEncoderMode mode, const char* option, const char* suffix) {
    // The result of FindEncoderFormat is dereferenced unchecked, so mode must be one that has a
    // format entry. An option the format lacks leaves the list empty. The choices keep their
    // order, since the callers select and store by index.
    const TFormatOption* o = FindFormatOption(*FindEncoderFormat(mode), option);
    for (int k = 0; o && k < o->ChoiceCount; ++k)
        list->addItem(QString::fromUtf8(o->Choices[k]) + QString::fromUtf8(suffix));
}

// An index the list has, else no selection (a stored value from elsewhere).
void SelectIndex(QComboBox* list, int index) {
    // With the nine FLAC levels, index 8 selects the last entry, while 9 or -1 selects nothing.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

} // namespace

// --- the common frame ---

TEncoderSettingsForm::TEncoderSettingsForm(const char* name, QWidget* parent)
    : TUIBaseForm(name, false, parent) {
    // A member rather than a direct call, so that accept can show a refusal through whatever a
    // caller has put here after construction.
    ErrorBox = [](QWidget* p, const QString& text) {
        QMessageBox::critical(p, p->windowTitle(), text);
    };
    auto* layout = new QVBoxLayout(this);
    // The dialog stays at its layout's size hint and cannot be resized by the user; hiding the
    // normalization group therefore makes it smaller by itself.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    HeaderLabel = Named(new QLabel(this), "HeaderLabel");
    QFont bold = HeaderLabel->font();
    bold.setBold(true);
    HeaderLabel->setFont(bold);
    layout->addWidget(HeaderLabel);
    // A layout of its own for the format's rows: they land between the header and the buttons,
    // although Finish adds the buttons to the outer layout last.
    FBody = new QVBoxLayout;
    layout->addLayout(FBody);
}

// The widgets are children of the dialog, which deletes them. Items are added in the order given,
// and the index of an item is what the dialogs store, so a text may be reworded but not moved.
QComboBox* TEncoderSettingsForm::AddListRow(const char* labelName, const char* listName,
                                            const std::vector<const char*>& items, QLabel** label) {
    auto* row = new QHBoxLayout;
    auto* caption = Named(new QLabel(this), labelName);
    auto* list = Named(new QComboBox(this), listName);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    Fill(list, items);
    // A mnemonic in the label's text then moves the focus to the list.
    caption->setBuddy(list);
    row->addWidget(caption);
    row->addWidget(list, 1);
    FBody->addLayout(row);
    if (label) *label = caption;
    return list;
}

// Creates CustomEdit, so it must run before a constructor sets the edit's text. A dialog that
// calls neither this nor makes its own edit leaves the pointer null, which accept and
// CustomArguments allow for.
void TEncoderSettingsForm::AddCustomRow(const char* labelName) {
    auto* caption = Named(new QLabel(this), labelName);
    CustomEdit = Named(new QLineEdit(this), "CustomEdit");
    CustomEdit->setMinimumWidth(360);
    caption->setBuddy(CustomEdit);
    FBody->addWidget(caption);
    FBody->addWidget(CustomEdit);
}

// Hiding affects only the display: the controls of a hidden group exist all the same, so
// LoadNormalization and Store work on them as usual. Without choices the two radio button pointers
// stay null.
void TEncoderSettingsForm::AddNormalization(bool withChoices, bool shown) {
    NormalizationGroup = Named(new QGroupBox(this), "NormalizationGroup");
    auto* layout = new QVBoxLayout(NormalizationGroup);
    UseNormalizationCheckBox = Named(new QCheckBox(NormalizationGroup), "UseNormalizationCheckBox");
    layout->addWidget(UseNormalizationCheckBox);
    if (withChoices) {
        // Their parent is the group box, not the dialog. Radio buttons exclude each other among
        // siblings, so these two form a set apart from the radio buttons the dialog has for its
        // encoding mode.
        TrackNormalizationRadioButton =
            Named(new QRadioButton(NormalizationGroup), "TrackNormalizationRadioButton");
        AlbumNormalizationRadioButton =
            Named(new QRadioButton(NormalizationGroup), "AlbumNormalizationRadioButton");
        auto* choices = new QVBoxLayout;
        choices->setContentsMargins(20, 0, 0, 0);
        choices->addWidget(TrackNormalizationRadioButton);
        choices->addWidget(AlbumNormalizationRadioButton);
        layout->addLayout(choices);
        const auto follow = [this](bool on) {
            TrackNormalizationRadioButton->setEnabled(on);
            AlbumNormalizationRadioButton->setEnabled(on);
        };
        connect(UseNormalizationCheckBox, &QCheckBox::toggled, this, follow);
        // The check box starts unchecked, and toggled is sent only on a change; without this call
        // the two choices would start out enabled. Later LoadNormalization checks the box, and the
        // signal enables them.
        follow(false);
    }
    FBody->addWidget(NormalizationGroup);
    NormalizationGroup->setVisible(shown);
}

// Needs AddNormalization first, since the check box is used without a test.
void TEncoderSettingsForm::LoadNormalization(bool use, bool track, bool album) {
    UseNormalizationCheckBox->setChecked(use);
    // The radio buttons are missing in a dialog without choices. With use off neither is selected,
    // whatever track and album say.
    if (!TrackNormalizationRadioButton || !use) return;
    // The two are exclusive: a record with both set shows track.
    TrackNormalizationRadioButton->setChecked(track);
    // Checking album after track would take the selection away from track, hence the second
    // condition: track and album both true select track, album alone selects album, and neither
    // leaves both off.
    AlbumNormalizationRadioButton->setChecked(album && !track);
}

// Comes after all rows have been added, because FinishCreate works on the form as it stands then.
// The buttons go below the body in the outer layout.
void TEncoderSettingsForm::Finish() {
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = Named(buttons->addButton(QDialogButtonBox::Ok), "OKButton");
    ok->setDefault(true);
    Named(buttons->addButton(QDialogButtonBox::Cancel), "CancelButton");
    // The slot is virtual, so OK reaches the check and the Store of the actual dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &TEncoderSettingsForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TEncoderSettingsForm::reject);
    FBody->addSpacing(6);
    layout()->addWidget(buttons);
    FinishCreate();
}

// The default takes the edit box as it is; a dialog where the text counts only under some choice
// overrides this.
QString TEncoderSettingsForm::CustomArguments() const {
    return CustomEdit ? CustomEdit->text() : QString();
}

// CustomArguments and Store are the two points where a dialog differs. The split is used only as a
// test: its result is dropped, and Store keeps the text itself. On a refusal the function returns
// before Store, so the record has not been changed.
void TEncoderSettingsForm::accept() {
    // The same split the run uses: what it would refuse is refused here, while the
    // user can still mend it.
    if (const auto split = SplitShellWords(FromQ(CustomArguments())); !split.Ok) {
        ErrorBox(this, ToQ(split.Error));
        if (CustomEdit) CustomEdit->setFocus();
        return;
    }
    // The record must be complete before the base class closes the dialog, because the caller
    // reads it as soon as exec returns.
    Store();
    TUIBaseForm::accept();
}

// --- MP3 ---

TMP3SettingsForm::TMP3SettingsForm(QWidget* parent, TMP3EncodeParams& params,
                                   bool showNormalization)
    : TEncoderSettingsForm("MP3SettingsForm", parent), FParams(params) {
    // The edit box sits in a row beside its radio button here, so CustomEdit is made by hand
    // instead of with AddCustomRow. The base class finds it through the same pointer.
    auto* grid = new QGridLayout;
    CBRRadioButton = Named(new QRadioButton(this), "CBRRadioButton");
    CBRPresetComboBox = Named(new QComboBox(this), "CBRPresetComboBox");
    FillChoices(CBRPresetComboBox, emToMP3, "bitrate", " kbps");
    VBRRadioButton = Named(new QRadioButton(this), "VBRRadioButton");
    VBRPresetComboBox = Named(new QComboBox(this), "VBRPresetComboBox");
    FillChoices(VBRPresetComboBox, emToMP3, "vbr-range", " kbps");
    CustomRadioButton = Named(new QRadioButton(this), "CustomRadioButton");
    CustomEdit = Named(new QLineEdit(this), "CustomEdit");
    CustomEdit->setMinimumWidth(260);
    grid->addWidget(CBRRadioButton, 0, 0);
    grid->addWidget(CBRPresetComboBox, 0, 1);
    grid->addWidget(VBRRadioButton, 1, 0);
    grid->addWidget(VBRPresetComboBox, 1, 1);
    grid->addWidget(CustomRadioButton, 2, 0);
    grid->addWidget(CustomEdit, 2, 1);
    grid->setColumnStretch(1, 1);
    Body()->addLayout(grid);
    AddNormalization(true, showNormalization);
    // A switch of mode sends toggled twice, from the button going off and from the one going on;
    // UpdateEnabled reads all three buttons afresh, so the extra call does no harm.
    for (QRadioButton* b : {CBRRadioButton, VBRRadioButton, CustomRadioButton})
        connect(b, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });

    SelectIndex(CBRPresetComboBox, params.CBRPreset);
    SelectIndex(VBRPresetComboBox, params.VBRPreset);
    // Custom arguments win over EncodeInCBR: a record with EncodeInCBR true and a non-empty
    // CustomLameParams opens with Custom selected. Only an empty string lets the flag choose
    // between CBR and VBR.
    if (!params.CustomLameParams.empty()) {
        CustomRadioButton->setChecked(true);
        CustomEdit->setText(ToQ(params.CustomLameParams));
    } else {
        (params.EncodeInCBR ? CBRRadioButton : VBRRadioButton)->setChecked(true);
    }
    LoadNormalization(params.UseMP3Gain, params.UseMP3TrackGain, params.UseMP3AlbumGain);
    UpdateEnabled();
    Finish();
}

// Controls of the modes not chosen are only disabled, not cleared, so the user can switch away and
// back without losing a selection or text.
void TMP3SettingsForm::UpdateEnabled() {
    CBRPresetComboBox->setEnabled(CBRRadioButton->isChecked());
    VBRPresetComboBox->setEnabled(VBRRadioButton->isChecked());
    CustomEdit->setEnabled(CustomRadioButton->isChecked());
}

// Text left in the disabled edit box must not count. With the base version an unclosed quote there
// could refuse OK although CBR or VBR is chosen.
QString TMP3SettingsForm::CustomArguments() const {
    return CustomRadioButton->isChecked() ? CustomEdit->text() : QString();
}

// Both presets are stored whichever mode is chosen, so the other one is remembered for the next
// time. The custom text is stored only under Custom, since a non-empty CustomLameParams is what
// makes the constructor select that mode.
void TMP3SettingsForm::Store() {
    FParams.EncodeInCBR = CBRRadioButton->isChecked();
    FParams.CBRPreset = CBRPresetComboBox->currentIndex();
    FParams.VBRPreset = VBRPresetComboBox->currentIndex();
    FParams.CustomLameParams =
        CustomRadioButton->isChecked() ? FromQ(CustomEdit->text().trimmed()) : std::string();
    FParams.UseMP3Gain = UseNormalizationCheckBox->isChecked();
    FParams.UseMP3AlbumGain = AlbumNormalizationRadioButton->isChecked();
    FParams.UseMP3TrackGain = TrackNormalizationRadioButton->isChecked();
}

// The form works on the caller's record directly and exec blocks until it closes, so the reference
// stays valid for the form's whole life. True means that the record has been written.
bool TMP3SettingsForm::MP3Settings(QWidget* parent, TMP3EncodeParams& params,
                                   bool showNormalization) {
    TMP3SettingsForm form(parent, params, showNormalization);
    return form.exec() == QDialog::Accepted;
}

// --- FLAC ---

TFLACSettingsForm::TFLACSettingsForm(QWidget* parent, TFLACEncodeParams& params,
                                     bool showNormalization)
    : TEncoderSettingsForm("FLACSettingsForm", parent), FParams(params) {
    // The index is the compression level itself: "5" stands at index 5 and is stored as 5.
    CompressionComboBox =
        AddListRow("CompressionLabel", "CompressionComboBox",
                   {"0 (Low)", "1", "2", "3", "4 (Medium)", "5", "6", "7", "8 (High)"});
    AddCustomRow();
    // Only the check box, no track or album. That is why the call to LoadNormalization passes
    // false for both and Store reads neither radio button.
    AddNormalization(false, showNormalization);
    SelectIndex(CompressionComboBox, params.FLACCompression);
    CustomEdit->setText(ToQ(params.CustomString));
    LoadNormalization(params.UseFLACGain, false, false);
    Finish();
}

// Unlike the MP3 dialog, this one keeps the custom text exactly as typed, with any spaces around
// it.
void TFLACSettingsForm::Store() {
    FParams.FLACCompression = CompressionComboBox->currentIndex();
    FParams.CustomString = FromQ(CustomEdit->text());
    FParams.UseFLACGain = UseNormalizationCheckBox->isChecked();
}

bool TFLACSettingsForm::FLACSettings(QWidget* parent, TFLACEncodeParams& params,
                                     bool showNormalization) {
    TFLACSettingsForm form(parent, params, showNormalization);
    return form.exec() == QDialog::Accepted;
}

// --- Ogg Vorbis ---

TOggSettingsForm::TOggSettingsForm(QWidget* parent, TOggEncodeParams& params,
                                   bool showNormalization)
    : TEncoderSettingsForm("OggSettingsForm", parent), FParams(params) {
    // Eleven entries whose index is the number at the start of the text, 0 to 10, and is stored as
    // OggQuality.
    QualityComboBox = AddListRow("QualityLabel", "QualityComboBox",
                                 {"0 (~64 kbps (64-80 kbps))", "1 (~80 kbps (80-96 kbps))",
                                  "2 (~96 kbps (96-112 kbps))", "3 (~112 kbps (112-128 kbps))",
                                  "4 (~128 kbps (128-160 kbps))", "5 (~160 kbps (160-192 kbps))",
                                  "6 (~192 kbps (192-224 kbps))", "7 (~224 kbps (224-256 kbps))",
                                  "8 (~256 kbps (256-320 kbps))", "9 (~320 kbps (320-500 kbps))",
                                  "10 (~500 kbps (500-1000 kbps))"});
    AddCustomRow();
    AddNormalization(true, showNormalization);
    SelectIndex(QualityComboBox, params.OggQuality);
    CustomEdit->setText(ToQ(params.CustomString));
    LoadNormalization(params.UseVorbisGain, params.UseVorbisTrackGain, params.UseVorbisAlbumGain);
    Finish();
}

// The radio buttons can be read without a null test because the constructor always adds the group
// with choices, even when it is hidden.
void TOggSettingsForm::Store() {
    FParams.OggQuality = QualityComboBox->currentIndex();
    FParams.CustomString = FromQ(CustomEdit->text());
    FParams.UseVorbisGain = UseNormalizationCheckBox->isChecked();
    FParams.UseVorbisAlbumGain = AlbumNormalizationRadioButton->isChecked();
    FParams.UseVorbisTrackGain = TrackNormalizationRadioButton->isChecked();
}

bool TOggSettingsForm::OggSettings(QWidget* parent, TOggEncodeParams& params,
                                   bool showNormalization) {
    TOggSettingsForm form(parent, params, showNormalization);
    return form.exec() == QDialog::Accepted;
}

// --- Musepack ---

TMPCSettingsForm::TMPCSettingsForm(QWidget* parent, TMPCEncodeParams& params)
    : TEncoderSettingsForm("MPCSettingsForm", parent), FParams(params) {
    // Here the texts carry no number: the position alone gives the stored value, from 0 for
    // "Low/Medium" to 4 for "Insane". No normalization group is added, so its pointers stay null
    // and Store must not touch them.
    QualityComboBox = AddListRow("QualityLabel", "QualityComboBox",
                                 {"Low/Medium (~90 kbps)", "Medium (~130 kbps)", "High (~180 kbps)",
                                  "Excellent (~210 kbps)", "Insane (~240 kbps)"});
    AddCustomRow();
    SelectIndex(QualityComboBox, params.Quality);
    CustomEdit->setText(ToQ(params.CustomString));
    Finish();
}

void TMPCSettingsForm::Store() {
    FParams.Quality = QualityComboBox->currentIndex();
    FParams.CustomString = FromQ(CustomEdit->text());
}

bool TMPCSettingsForm::MPCSettings(QWidget* parent, TMPCEncodeParams& params) {
    TMPCSettingsForm form(parent, params);
    return form.exec() == QDialog::Accepted;
}

// --- WavPack ---

TWAVPackSettingsForm::TWAVPackSettingsForm(QWidget* parent, TWAVPackEncodeParams& params,
                                           bool showNormalization)
    : TEncoderSettingsForm("WAVPackSettingsForm", parent), FParams(params) {
    // Stored as 0 for fast and 1 for high quality.
    QualityComboBox = AddListRow("QualityLabel", "QualityComboBox", {"Fast mode", "High quality"});
    AddCustomRow();
    AddNormalization(true, showNormalization);
    SelectIndex(QualityComboBox, params.Quality);
    CustomEdit->setText(ToQ(params.CustomString));
    LoadNormalization(params.UseWVPackGain, params.UseWVPackTrackGain, params.UseWVPackAlbumGain);
    Finish();
}

void TWAVPackSettingsForm::Store() {
    FParams.Quality = QualityComboBox->currentIndex();
    FParams.CustomString = FromQ(CustomEdit->text());
    FParams.UseWVPackGain = UseNormalizationCheckBox->isChecked();
    FParams.UseWVPackAlbumGain = AlbumNormalizationRadioButton->isChecked();
    FParams.UseWVPackTrackGain = TrackNormalizationRadioButton->isChecked();
}

bool TWAVPackSettingsForm::WavPackSettings(QWidget* parent, TWAVPackEncodeParams& params,
                                           bool showNormalization) {
    TWAVPackSettingsForm form(parent, params, showNormalization);
    return form.exec() == QDialog::Accepted;
}

// --- AAC, MP4, M4A ---

TAACSettingsForm::TAACSettingsForm(QWidget* parent, TAACEncodeParams& params, TEncoderMode mode)
    : TEncoderSettingsForm("AACSettingsForm", parent), FParams(params) {
    ToolNameLabel = Named(new QLabel(this), "ToolNameLabel");
    Body()->addWidget(ToolNameLabel);
    // Eleven steps, stored as VBRQuality 0 to 10; the ranges in the texts are for the user only.
    QualityComboBox =
        AddListRow("QualityLabel", "QualityComboBox",
                   {"~25-35 kbps", "~65-75 kbps", "~120-145 kbps", "~175-205 kbps", "~200-230 kbps",
                    "~220-250 kbps", "~235-270 kbps", "~250-285 kbps", "~260-300 kbps",
                    "~275-310 kbps", "~285-320 kbps"});
    AddCustomRow();
    SelectIndex(QualityComboBox, params.VBRQuality);
    CustomEdit->setText(ToQ(params.CustomString));
    // The format's place in two runs of three texts, in the order AAC, MP4, M4A. For MP4 the
    // offset is 1, giving text 16 for the caption and 19 for the header; for M4A it is 2, giving
    // 17 and 20.
    const int offset = mode == emToMP4 ? 1 : mode == emToM4A ? 2 : 0;
    // The texts of the format, not the form's own: set before the size is fixed.
    ToolNameLabel->setText(MiscText(15 + offset));
    HeaderLabel->setText(MiscText(18 + offset));
    Finish();
    // Finish translates the form, which can put the form's own texts in place of those of the
    // format, so they are set once more. The window title is set only here, as it has no part in
    // the layout.
    setWindowTitle(MiscText(15 + offset));
    ToolNameLabel->setText(MiscText(15 + offset));
    HeaderLabel->setText(MiscText(18 + offset));
}

void TAACSettingsForm::Store() {
    FParams.VBRQuality = QualityComboBox->currentIndex();
    FParams.CustomString = FromQ(CustomEdit->text());
}

bool TAACSettingsForm::AACSettings(QWidget* parent, TAACEncodeParams& params, TEncoderMode mode) {
    TAACSettingsForm form(parent, params, mode);
    return form.exec() == QDialog::Accepted;
}

// --- WMA ---

std::vector<int> EngineWMARates(int frequency, int channels, bool quality) {
    std::vector<int> out;
    // BASS answers with an array that ends in a zero, or with null when it has nothing for this
    // format. The flag asks for VBR qualities instead of constant bit rates.
    const DWORD* rates =
        BASS_WMA_EncodeGetRates(static_cast<DWORD>(frequency), static_cast<DWORD>(channels),
                                quality ? BASS_WMA_ENCODE_RATES_VBR : 0);
    // Null and an empty array both give an empty result, which FillRates turns into a disabled
    // mode.
    for (; rates && *rates; ++rates)
        out.push_back(static_cast<int>(*rates));
    return out;
}

// The rate query is a parameter, so the dialog can run with another source of rates than the BASS
// encoder.
TWMASettingsForm::TWMASettingsForm(QWidget* parent, TWMAEncodeParams& params, TWMARateQuery rates)
    : TEncoderSettingsForm("WMASettingsForm", parent), FParams(params), FRates(std::move(rates)) {
    auto* grid = new QGridLayout;
    CBRRadioButton = Named(new QRadioButton(this), "CBRRadioButton");
    BitrateLabel = Named(new QLabel(this), "BitrateLabel");
    BitrateComboBox = Named(new QComboBox(this), "BitrateComboBox");
    VBRRadioButton = Named(new QRadioButton(this), "VBRRadioButton");
    QualityLabel = Named(new QLabel(this), "QualityLabel");
    QualityComboBox = Named(new QComboBox(this), "QualityComboBox");
    auto* frequencyLabel = Named(new QLabel(this), "FrequencyLabel");
    FrequencyComboBox = Named(new QComboBox(this), "FrequencyComboBox");
    FillChoices(FrequencyComboBox, emToWMA, "frequency", "");
    auto* channelsLabel = Named(new QLabel(this), "ChannelsLabel");
    ChannelsComboBox = Named(new QComboBox(this), "ChannelsComboBox");
    Fill(ChannelsComboBox, {"2 channels", "5.1 channels", "7.1 channels"});
    // These two lists are empty until FillRates runs and change their contents later; the minimum
    // width keeps them usable with short entries or none.
    for (QComboBox* c : {BitrateComboBox, QualityComboBox})
        c->setMinimumWidth(120);
    grid->addWidget(CBRRadioButton, 0, 0, 1, 2);
    grid->addWidget(BitrateLabel, 1, 0);
    grid->addWidget(BitrateComboBox, 1, 1);
    grid->addWidget(VBRRadioButton, 2, 0, 1, 2);
    grid->addWidget(QualityLabel, 3, 0);
    grid->addWidget(QualityComboBox, 3, 1);
    grid->addWidget(frequencyLabel, 4, 0);
    grid->addWidget(FrequencyComboBox, 4, 1);
    grid->addWidget(channelsLabel, 5, 0);
    grid->addWidget(ChannelsComboBox, 5, 1);
    grid->setColumnMinimumWidth(0, 20);
    Body()->addLayout(grid);

    (params.IsCBR ? CBRRadioButton : VBRRadioButton)->setChecked(true);
    FSuspended = true;
    // The record holds a number of channels, the list three fixed entries: 6 becomes index 1, 8
    // becomes index 2, and any other number falls back on index 0, two channels. ChosenChannels is
    // the way back.
    ChannelsComboBox->setCurrentIndex(params.Channels == 6 ? 1 : params.Channels == 8 ? 2 : 0);
    // A frequency that is not in the list gives -1, no selection; ChosenFrequency then answers
    // 44100.
    FrequencyComboBox->setCurrentIndex(
        FrequencyComboBox->findText(QString::number(params.Frequency)));
    FSuspended = false;
    // Has to come after frequency and channels are selected, because the query depends on them,
    // and before the stored rates are looked up, because it clears and refills both lists.
    FillRates();
    // Replaces the first entry that FillRates selected. The record holds kbps, so 128 looks for
    // "128 kbps"; a rate not offered for this frequency and channel count leaves the list without
    // a selection.
    BitrateComboBox->setCurrentIndex(
        BitrateComboBox->findText(QStringLiteral("%1 kbps").arg(params.CBRBitrate)));
    QualityComboBox->setCurrentIndex(QualityComboBox->findText(QString::number(params.VBRBitrate)));

    // Connected only after the record has been loaded. From here on a change of frequency or
    // channels rebuilds both rate lists, and the selection goes back to their first entries.
    for (QComboBox* c : {FrequencyComboBox, ChannelsComboBox})
        connect(c, &QComboBox::currentIndexChanged, this, [this] {
            if (!FSuspended) FillRates();
        });
    for (QRadioButton* b : {CBRRadioButton, VBRRadioButton})
        connect(b, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    UpdateEnabled();
    Finish();
}

// Goes by position, not by text: the second entry of the format's frequency list must be 48000.
// Index 0 and no selection both mean 44100.
int TWMASettingsForm::ChosenFrequency() const {
    return FrequencyComboBox->currentIndex() == 1 ? 48000 : 44100;
}

// Index 1 is 5.1, so six channels, and index 2 is 7.1, so eight; anything else, no selection
// included, is stereo.
int TWMASettingsForm::ChosenChannels() const {
    const int i = ChannelsComboBox->currentIndex();
    return i == 1 ? 6 : i == 2 ? 8 : 2;
}

// Asks the query twice for the chosen frequency and channels, once for each list, and then brings
// the radio buttons, the selections and the enabled states into line with what came back.
void TWMASettingsForm::FillRates() {
    BitrateComboBox->clear();
    QualityComboBox->clear();
    // The query gives bits per second and the division drops the remainder: 128000 and 128016 both
    // show as "128 kbps".
    for (int rate : FRates(ChosenFrequency(), ChosenChannels(), false))
        BitrateComboBox->addItem(QStringLiteral("%1 kbps").arg(rate / 1000));
    for (int quality : FRates(ChosenFrequency(), ChosenChannels(), true))
        QualityComboBox->addItem(QString::number(quality));
    // A choice without anything to choose cannot be taken.
    CBRRadioButton->setEnabled(BitrateComboBox->count() > 0);
    VBRRadioButton->setEnabled(QualityComboBox->count() > 0);
    // If the chosen mode has just lost its entries, the selection moves to the other one, provided
    // that has some. When both lists are empty the choice stays where it was, and UpdateEnabled
    // disables both lists.
    if (VBRRadioButton->isChecked() && !VBRRadioButton->isEnabled() && CBRRadioButton->isEnabled())
        CBRRadioButton->setChecked(true);
    else if (CBRRadioButton->isChecked() && !CBRRadioButton->isEnabled() &&
             VBRRadioButton->isEnabled())
        VBRRadioButton->setChecked(true);
    BitrateComboBox->setCurrentIndex(BitrateComboBox->count() > 0 ? 0 : -1);
    QualityComboBox->setCurrentIndex(QualityComboBox->count() > 0 ? 0 : -1);
    // Called even if no radio button changed, since the lists may have become empty or gained
    // entries without any toggled signal.
    UpdateEnabled();
}

// A list can be used only if its mode is chosen, the mode is available and there is something in
// the list. Each label follows its list, so the lists must be set first.
void TWMASettingsForm::UpdateEnabled() {
    const bool cbr = CBRRadioButton->isChecked() && CBRRadioButton->isEnabled();
    const bool vbr = VBRRadioButton->isChecked() && VBRRadioButton->isEnabled();
    BitrateComboBox->setEnabled(cbr && BitrateComboBox->count() > 0);
    BitrateLabel->setEnabled(BitrateComboBox->isEnabled());
    QualityComboBox->setEnabled(vbr && QualityComboBox->count() > 0);
    QualityLabel->setEnabled(QualityComboBox->isEnabled());
}

// Both rates are stored whichever mode is chosen; IsCBR says which one counts.
void TWMASettingsForm::Store() {
    FParams.Frequency = ChosenFrequency();
    FParams.Channels = ChosenChannels();
    FParams.IsCBR = CBRRadioButton->isChecked();
    QString rate = BitrateComboBox->currentText();
    rate.remove(QStringLiteral(" kbps"));
    bool ok = false;
    const int kbps = rate.toInt(&ok);
    // "128 kbps" loses its suffix and is stored as 128. An empty text, as with no selection, does
    // not convert and is stored as -1, which finds no entry when the dialog opens again.
    FParams.CBRBitrate = ok ? kbps : -1;
    const int quality = QualityComboBox->currentText().toInt(&ok);
    // Without a selected quality the record gets 100.
    FParams.VBRBitrate = ok ? quality : 100;
}

// Leaves out the rate query, so the default, EngineWMARates, is used.
bool TWMASettingsForm::WMASettings(QWidget* parent, TWMAEncodeParams& params) {
    TWMASettingsForm form(parent, params);
    return form.exec() == QDialog::Accepted;
}

// Only the record of the given mode is handed on, so the settings of the other formats stay as
// they are. The true arguments show the normalization group; the remaining dialogs have none.
bool ShowEncoderSettings(QWidget* parent, TEncoderMode mode, TEncoderSettings& s) {
    switch (mode) {
    case emToMP3:
        return TMP3SettingsForm::MP3Settings(parent, s.MP3, true);
    case emToFLAC:
        return TFLACSettingsForm::FLACSettings(parent, s.FLAC, true);
    case emToOgg:
        return TOggSettingsForm::OggSettings(parent, s.Ogg, true);
    case emToWAVPack:
        return TWAVPackSettingsForm::WavPackSettings(parent, s.WAVPack, true);
    case emToMPC:
        return TMPCSettingsForm::MPCSettings(parent, s.MPC);
    case emToWMA:
        return TWMASettingsForm::WMASettings(parent, s.WMA);
    case emToAAC:
        return TAACSettingsForm::AACSettings(parent, s.AAC, mode);
    // The same dialog as for AAC but with a record of its own, so the three formats keep separate
    // settings.
    case emToMP4:
        return TAACSettingsForm::AACSettings(parent, s.MP4, mode);
    case emToM4A:
        return TAACSettingsForm::AACSettings(parent, s.M4A, mode);
    // A mode without a dialog gives the same answer as Cancel: nothing changed.
    default:
        return false;
    }
}

} // namespace zelvic::ui
