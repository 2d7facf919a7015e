/*
 * Runs the options dialog and the language list that it can open. LoadSettings fills the controls
 * while the form is built, and OK, a new language and an accepted update all end in Finish, which
 * stores the controls, writes the settings file and records the outcome that ConfigureOptions
 * returns. Folder choice, error box, language choice and update check come in as hooks.
 * ShowNamePreview judges the output name pattern while it is typed, on OK and once more on saving.
 */
#include "ui/OptionsForm.h"

#include "app/LanguageList.h"
#include "app/SettingKeys.h"
#include "app/Version.h"
#include "engine/EncodeParams.h"
#include "engine/NamePattern.h"
#include "ui/DialogButtons.h"
#include "ui/QtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

namespace zelvic::ui {

// Adds the separator only where it is missing: "/tmp/x" becomes "/tmp/x/", while "/" stays as it
// is. A cancelled chooser must stay empty, since a lone separator would name the root folder.
QString SelectFolder(QWidget* parent, const QString& initial) {
    QString folder = QFileDialog::getExistingDirectory(parent, QString(), initial);
    if (!folder.isEmpty() && !folder.endsWith(QDir::separator())) folder += QDir::separator();
    return folder;
}

void ShowError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, parent ? parent->windowTitle() : QString(), text);
}

// The language file in use, for the label in the options and the marked row in the language list.
// A stored choice counts only while its file exists; otherwise native.xml takes its place. With
// ec, a path that cannot be examined counts as missing instead of throwing.
std::string ShownLanguageFile() {
    const std::string active = ACGlobal().Reg().GetString(setting::kActiveLanguage);
    std::error_code ec;
    if (!active.empty() && std::filesystem::is_regular_file(active, ec)) return active;
    // The name is appended as it is, so GetLanguagePath has to end in a separator.
    return ACGlobal().GetLanguagePath() + "native.xml";
}

namespace {

// The parent owns the button and deletes it; the object name identifies it, and no text is set
// here.
QPushButton* NamedButton(QWidget* parent, const char* name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLabel* NamedLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

// The controls and connections come first, because LoadSettings writes into the widgets and
// thereby fires the connected slots. The hooks are moved into FHooks, so the body must ask FHooks
// and not the emptied parameter. ChooseFolder and Error are called without a test and must be set
// by the caller.
TOptionsForm::TOptionsForm(QWidget* parent, TOptionsHooks hooks)
    : TUIBaseForm("OptionsForm", false, parent), FHooks(std::move(hooks)) {
    auto* conflicts = new QGroupBox(this);
    conflicts->setObjectName(QStringLiteral("ConflictGroupBox"));
    OverwriteRadioButton = new QRadioButton(conflicts);
    OverwriteRadioButton->setObjectName(QStringLiteral("OverwriteRadioButton"));
    SkipRadioButton = new QRadioButton(conflicts);
    SkipRadioButton->setObjectName(QStringLiteral("SkipRadioButton"));
    AppendNumberRadioButton = new QRadioButton(conflicts);
    AppendNumberRadioButton->setObjectName(QStringLiteral("AppendNumberRadioButton"));
    // Checking one of the three unchecks the others, so SaveSettings can test two of them and take
    // skipping for the rest.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* r : {OverwriteRadioButton, SkipRadioButton, AppendNumberRadioButton})
        group->addButton(r);
    auto* conflictLayout = new QVBoxLayout(conflicts);
    for (QRadioButton* r : {OverwriteRadioButton, SkipRadioButton, AppendNumberRadioButton})
        conflictLayout->addWidget(r);

    auto* names = new QGroupBox(this);
    names->setObjectName(QStringLiteral("OutputNamesGroupBox"));
    KeepStructureCheckBox = new QCheckBox(names);
    KeepStructureCheckBox->setObjectName(QStringLiteral("KeepStructureCheckBox"));
    NamePatternEdit = new QLineEdit(names);
    NamePatternEdit->setObjectName(QStringLiteral("NamePatternEdit"));
    NamePatternPreviewLabel = NamedLabel(names, "NamePatternPreviewLabel");
    // The preview echoes what the user typed; as plain text, a pattern with angle brackets is
    // shown as written and not taken for markup.
    NamePatternPreviewLabel->setTextFormat(Qt::PlainText);
    // Why a pattern cannot be used may be long: it wraps within its column.
    NamePatternPreviewLabel->setWordWrap(true);
    auto* fields = NamedLabel(names, "NamePatternFieldsLabel");
    fields->setWordWrap(true);
    auto* namesLayout = new QGridLayout(names);
    // The check box spans both columns. The preview and the field list sit in column 1 alone,
    // under the edit, and share the width that column gains by its stretch.
    namesLayout->addWidget(KeepStructureCheckBox, 0, 0, 1, 2);
    namesLayout->addWidget(NamedLabel(names, "NamePatternLabel"), 1, 0);
    namesLayout->addWidget(NamePatternEdit, 1, 1);
    namesLayout->addWidget(NamePatternPreviewLabel, 2, 1);
    namesLayout->addWidget(fields, 3, 1);
    namesLayout->setColumnStretch(1, 1);
    connect(NamePatternEdit, &QLineEdit::textChanged, this, [this] { ShowNamePreview(); });

    VerifyOutputsCheckBox = new QCheckBox(this);
    VerifyOutputsCheckBox->setObjectName(QStringLiteral("VerifyOutputsCheckBox"));
    DeleteSourceCheckBox = new QCheckBox(this);
    DeleteSourceCheckBox->setObjectName(QStringLiteral("DeleteSourceCheckBox"));
    // Sources go only for outputs that were checked.
    connect(VerifyOutputsCheckBox, &QCheckBox::toggled, DeleteSourceCheckBox,
            &QCheckBox::setEnabled);
    PreChecksCheckBox = new QCheckBox(this);
    PreChecksCheckBox->setObjectName(QStringLiteral("PreChecksCheckBox"));
    // One choice for every format: those without a gain tool get the values too.
    LoudnessCheckBox = new QCheckBox(this);
    LoudnessCheckBox->setObjectName(QStringLiteral("LoudnessCheckBox"));

    JobsSpinBox = new QSpinBox(this);
    JobsSpinBox->setObjectName(QStringLiteral("JobsSpinBox"));
    // 0 is the minimum, and Qt shows the special text in place of the minimum. The box then reads
    // as that text with the core count, while value() still gives 0 and 0 is what gets stored.
    JobsSpinBox->setRange(0, MaxJobs());
    JobsSpinBox->setSpecialValueText(MiscText(240, {CoreCount()}));

    TempPathEdit = new QLineEdit(this);
    TempPathEdit->setObjectName(QStringLiteral("TempPathEdit"));
    // Typing is shut out, so the text comes only from the stored setting or from the folder
    // chooser.
    TempPathEdit->setReadOnly(true);
    TempPathEdit->setMinimumWidth(260);
    BrowseButton = NamedButton(this, "BrowseButton");
    LanguageLabel = NamedLabel(this, "LanguageLabel");
    LanguageLabel->setTextFormat(Qt::PlainText);
    ChangeLanguageButton = NamedButton(this, "ChangeLanguageButton");
    VersionLabel = NamedLabel(this, "VersionLabel");
    UpdatesButton = NamedButton(this, "UpdatesButton");

    auto* grid = new QGridLayout;
    QLabel* jobsLabel = NamedLabel(this, "JobsLabel");
    // A mnemonic in the label's text moves the focus to the spin box.
    jobsLabel->setBuddy(JobsSpinBox);
    grid->addWidget(jobsLabel, 0, 0);
    grid->addWidget(JobsSpinBox, 0, 1, Qt::AlignLeft);
    grid->addWidget(NamedLabel(this, "TempPathLabel"), 1, 0);
    grid->addWidget(TempPathEdit, 1, 1);
    grid->addWidget(BrowseButton, 1, 2);
    grid->addWidget(NamedLabel(this, "LanguageTitleLabel"), 2, 0);
    grid->addWidget(LanguageLabel, 2, 1);
    grid->addWidget(ChangeLanguageButton, 2, 2);
    grid->addWidget(NamedLabel(this, "VersionTitleLabel"), 3, 0);
    grid->addWidget(VersionLabel, 3, 1);
    grid->addWidget(UpdatesButton, 3, 2);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(conflicts);
    layout->addWidget(names);
    layout->addWidget(VerifyOutputsCheckBox);
    layout->addWidget(DeleteSourceCheckBox);
    layout->addWidget(PreChecksCheckBox);
    layout->addWidget(LoudnessCheckBox);
    layout->addSpacing(6);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addWidget(NewOkCancelButtons(this));

    connect(BrowseButton, &QPushButton::clicked, this, &TOptionsForm::Browse);
    connect(ChangeLanguageButton, &QPushButton::clicked, this, &TOptionsForm::ChangeLanguage);
    connect(UpdatesButton, &QPushButton::clicked, this, &TOptionsForm::CheckForUpdates);
    // CheckForUpdates and ChangeLanguage call their hooks without testing them, and calling an
    // empty std::function throws; the disabled buttons keep that from happening.
    UpdatesButton->setEnabled(static_cast<bool>(FHooks.CheckForUpdates));
    ChangeLanguageButton->setEnabled(static_cast<bool>(FHooks.ChooseLanguage));
    LoadSettings();
    FinishCreate();
}

void TOptionsForm::LoadSettings() {
    TACRegistryUnit& reg = ACGlobal().Reg();
    // 0 overwrites, 1 skips and 2 appends a number. With any other stored value, say 5, no button
    // is checked, and SaveSettings then writes 1.
    const int conflict = reg.GetInteger(setting::kConflictingFilename, 1);
    OverwriteRadioButton->setChecked(conflict == 0);
    SkipRadioButton->setChecked(conflict == 1);
    AppendNumberRadioButton->setChecked(conflict == 2);
    DeleteSourceCheckBox->setChecked(reg.GetBoolean(setting::kDeleteSourceFiles));
    KeepStructureCheckBox->setChecked(reg.GetBoolean(setting::kKeepFolderStructure));
    NamePatternEdit->setText(ToQ(reg.GetString(setting::kOutputNamePattern)));
    // Putting an empty pattern into the still empty edit emits no textChanged, so the preview is
    // filled by a direct call.
    ShowNamePreview();
    VerifyOutputsCheckBox->setChecked(reg.GetBoolean(setting::kVerifyOutputs));
    // toggled comes only with a change. If the setting is off, the box was unchecked already and
    // no signal reaches the delete box, so its state is set here.
    DeleteSourceCheckBox->setEnabled(VerifyOutputsCheckBox->isChecked());
    PreChecksCheckBox->setChecked(reg.GetBoolean(setting::kPerformConversionPreChecks));
    LoudnessCheckBox->setChecked(reg.GetBoolean(setting::kLoudnessGain));
    // The spin box clamps to its range: with a maximum of 16, a stored 40 shows as 16, and saving
    // then writes 16.
    JobsSpinBox->setValue(reg.GetInteger(setting::kJobs, 0));
    // Unchosen, the run's own temporary folder is shown but not stored.
    TempPathEdit->setText(ToQ(reg.GetString(setting::kTempPath)));
    TempPathEdit->setPlaceholderText(ToQ(ACGlobal().GetTempPath()));
    VersionLabel->setText(ToQ(VersionDisplayText()));
    LanguageLabel->setText(ToQ(LanguageNameOf(ShownLanguageFile())));
}

// Puts the controls into the settings held by Reg(); the file is written by Reg().SaveSettings()
// in Finish. A language change or an update gets here without the check in accept, so the pattern
// is tested again: a bad one is passed over, the pattern stored earlier stays, and the other
// choices are still kept.
void TOptionsForm::SaveSettings() {
    TACRegistryUnit& reg = ACGlobal().Reg();
    // No choice made skips: a file is never overwritten unless the user said so.
    const int conflict = OverwriteRadioButton->isChecked()      ? 0
                         : AppendNumberRadioButton->isChecked() ? 2
                                                                : 1;
    reg.SetInteger(setting::kConflictingFilename, conflict);
    // A disabled box keeps its tick, so the choice is stored as it stands and shows again once
    // verifying is turned back on.
    reg.SetBoolean(setting::kDeleteSourceFiles, DeleteSourceCheckBox->isChecked());
    reg.SetBoolean(setting::kVerifyOutputs, VerifyOutputsCheckBox->isChecked());
    reg.SetBoolean(setting::kKeepFolderStructure, KeepStructureCheckBox->isChecked());
    // A pattern that cannot be used is never stored (accept refuses it).
    if (ShowNamePreview())
        reg.SetString(setting::kOutputNamePattern, FromQ(NamePatternEdit->text().trimmed()));
    reg.SetBoolean(setting::kPerformConversionPreChecks, PreChecksCheckBox->isChecked());
    reg.SetBoolean(setting::kLoudnessGain, LoudnessCheckBox->isChecked());
    reg.SetInteger(setting::kJobs, JobsSpinBox->value());
    reg.SetString(setting::kTempPath, PathFromQ(TempPathEdit->text()));
}

void TOptionsForm::accept() {
    // The dialog stays open on a pattern that cannot be used; the preview says why.
    if (!ShowNamePreview()) {
        NamePatternEdit->setFocus();
        return;
    }
    Finish(ooSaved);
}

// Shows the example or the reason and returns whether the pattern can be used. It trims the text
// just as SaveSettings does, so the pattern judged is the one that gets stored. An empty pattern
// is valid.
bool TOptionsForm::ShowNamePreview() {
    const std::string pattern = FromQ(NamePatternEdit->text().trimmed());
    if (pattern.empty()) {
        NamePatternPreviewLabel->setText(MiscText(250, {"Filename.mp3"}));
        return true;
    }
    // An empty reason means that the pattern can be used.
    const std::string why = NamePatternProblem(pattern);
    if (!why.empty()) {
        NamePatternPreviewLabel->setText(MiscText(251, {why}));
        FitHeightLater();
        return false;
    }
    // The example fields stand in for a real source, and the .mp3 ending is fixed, whatever output
    // format the main window has chosen.
    NamePatternPreviewLabel->setText(
        MiscText(250, {ExpandNamePattern(pattern, ExampleNameFields()) + ".mp3"}));
    // Also needed after a good pattern: the example may take fewer lines than the reason shown
    // before, and the dialog can shrink again.
    FitHeightLater();
    return true;
}

void TOptionsForm::showEvent(QShowEvent* event) {
    TUIBaseForm::showEvent(event);
    // A stored pattern's reason may need more room than the design gives.
    FitHeightLater();
}

void TOptionsForm::FitHeightLater() {
    // Once the labels' new sizes have reached the layouts.
    QTimer::singleShot(0, this, [this] { FitHeight(); });
}

// Equal minimum and maximum sizes mark a dialog of fixed size; one that the user can resize is
// left alone.
void TOptionsForm::FitHeight() {
    // The dialog has a fixed size: it takes the height its wrapped texts need at its
    // width, so that a long line never runs over the controls below it.
    // Hidden, the inner layouts have not placed their rows yet; showing fits it.
    if (!layout() || !isVisible() || minimumSize() != maximumSize()) return;
    // Brings the layout up to date now, so that the height asked for next belongs to the current
    // texts.
    layout()->activate();
    // A wrapped label needs more height the narrower it is, so the height is asked for at the
    // present width; the plain size hint would not take that width into account.
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                     : layout()->totalSizeHint().height();
    // Sets the minimum and the maximum height together, so the dialog still counts as fixed the
    // next time and can be fitted again.
    setFixedHeight(needed);
}

void TOptionsForm::Finish(TOutcome outcome) {
    // The dialog also closes for a new language or an update; what was changed in it
    // is kept then too.
    SaveSettings();
    // Written now, so that a settings file that cannot be written is said while the
    // user is here to hear it.
    if (!ACGlobal().Reg().SaveSettings()) FHooks.Error(this, ToQ(ACGlobal().Reg().SaveProblem()));
    // Set whether or not the file could be written, and before the dialog closes, because
    // ConfigureOptions reads it as soon as exec returns.
    FOutcome = outcome;
    // The base version closes the dialog. This class's own accept would check the pattern again
    // and lead back to Finish.
    TUIBaseForm::accept();
}

void TOptionsForm::Browse() {
    const QString shown = TempPathEdit->text();
    // With no folder chosen, the chooser starts at the placeholder, which is the run's own
    // temporary folder.
    const QString chosen =
        FHooks.ChooseFolder(this, shown.isEmpty() ? TempPathEdit->placeholderText() : shown);
    // A cancelled chooser returns an empty string, and the folder shown before stays.
    if (!chosen.isEmpty()) TempPathEdit->setText(chosen);
}

void TOptionsForm::ChangeLanguage() {
    const std::optional<std::string> file = FHooks.ChooseLanguage(this);
    // Cancelled: nothing is stored and the options stay open.
    if (!file) return;
    // The same language again still restarts: the choice is what the user confirmed.
    ACGlobal().Reg().SetString(setting::kActiveLanguage, *file);
    // The language and this flag are set before Finish, so the new language is in the settings
    // when Finish writes the file.
    ACGlobal().SetNeedsRestart(true);
    Finish(ooLanguageChanged);
}

void TOptionsForm::CheckForUpdates() {
    // False leaves the options open with the edits in them. True saves them and closes, and
    // ShowOptions then decides by NeedsRestart whether the program has to restart.
    if (FHooks.CheckForUpdates(this)) Finish(ooUpdateChosen);
}

// The result of exec is not needed, since the outcome tells how the dialog ended. After a cancel
// Finish has not run, so the outcome is the one the form started with.
TOptionsForm::TOutcome TOptionsForm::ConfigureOptions(QWidget* parent, TOptionsHooks hooks) {
    TOptionsForm form(parent, std::move(hooks));
    form.exec();
    return form.Outcome();
}

TLanguageSelectForm::TLanguageSelectForm(QWidget* parent)
    : TUIBaseForm("LanguageSelectForm", true, parent) {
    auto* header = NamedLabel(this, "HeaderLabel");
    header->setWordWrap(true);
    LanguageList = new QTreeWidget(this);
    LanguageList->setObjectName(QStringLiteral("LanguageList"));
    LanguageList->setColumnCount(2);
    LanguageList->setRootIsDecorated(false);
    LanguageList->header()->setStretchLastSection(true);
    const std::string shown = ShownLanguageFile();
    for (const TLanguageFile& f : FindLanguageFiles(ACGlobal().GetLanguagePath())) {
        // Given the list as its parent, the item appends itself and is owned by the list.
        auto* item = new QTreeWidgetItem(LanguageList);
        item->setText(0, ToQ(f.Name));
        item->setText(1, ToQ(std::filesystem::path(f.Path).filename().string()));
        // The second column shows only the file name, such as "de.xml", so the full path is kept
        // as data of the first column, where Chosen reads it.
        item->setData(0, Qt::UserRole, ToQ(f.Path));
        // The paths are compared as text, so both must be spelled alike for the row to be marked.
        // OK without another choice then returns the current language, which ChangeLanguage still
        // treats as a choice.
        if (f.Path == shown) LanguageList->setCurrentItem(item);
    }
    // Room for the longest language name of either language's list title.
    LanguageList->setColumnWidth(0, 180);
    // A double click on a row does what accepting the dialog does.
    connect(LanguageList, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(LanguageList);
    layout->addWidget(NewOkCancelButtons(this));
    resize(420, 300);
    FinishCreate();
}

// Without a current row, as with an empty list, there is no path to give.
std::optional<std::string> TLanguageSelectForm::Chosen() const {
    const QTreeWidgetItem* item = LanguageList->currentItem();
    if (!item) return std::nullopt;
    return PathFromQ(item->data(0, Qt::UserRole).toString());
}

// Gives nothing both for a cancelled dialog and for one accepted without a row; ChangeLanguage
// treats the two alike.
std::optional<std::string> TLanguageSelectForm::ChooseLanguage(QWidget* parent) {
    TLanguageSelectForm form(parent);
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    return form.Chosen();
}

} // namespace zelvic::ui
