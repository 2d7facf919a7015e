/*
 * Gives the main window its real dialogs: message boxes, file choosers, and the forms for
 * analysis, properties, options, pre-checks and the summary of a run. Most calls forward to a Qt
 * function or to a form. The cancel and restart questions are built by free functions and answered
 * by the role of the clicked button. RunPreChecks reaches back into the main window for its
 * format, settings and rows, while StartProgramAgain spawns the running executable anew.
 */
#include "ui/MainFormDialogs.h"

#include "app/Process.h"
#include "app/SettingKeys.h"
#include "base/Ascii.h"
#include "base/FileIO.h"
#include "ui/AddFolderForm.h"
#include "ui/EncoderSettingsForm.h"
#include "ui/FileListModel.h"
#include "ui/FilePropertiesForm.h"
#include "ui/MPEGAnalyzeForm.h"
#include "ui/MainForm.h"
#include "ui/OptionsForm.h"
#include "ui/PrecheckForm.h"
#include "ui/QtText.h"
#include "ui/TranscodeSummaryForm.h"
#include "ui/UpdateFlow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <unordered_map>

namespace zelvic::ui {

namespace {

// The title of the window that holds parent, so that a box raised from a child widget carries its
// window's title.
QString BoxTitle(QWidget* parent) {
    return parent && parent->window() ? parent->window()->windowTitle() : QString();
}

} // namespace

// The last argument makes No the default, so pressing Enter declines; anything but Yes counts as
// no.
bool TQtMainFormDialogs::Confirm(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, BoxTitle(parent), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// Each button has a role of its own, because AskCancel tells the answers apart by role and not by
// their translated texts.
std::unique_ptr<QMessageBox> NewCancelQuestion(QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, BoxTitle(parent), MiscText(1),
                                             QMessageBox::NoButton, parent);
    box->setInformativeText(MiscText(260));
    box->setDefaultButton(box->addButton(MiscText(261), QMessageBox::AcceptRole));
    box->addButton(MiscText(262), QMessageBox::DestructiveRole);
    // Escape and closing the box count as this button, so dismissing the question lets the run go
    // on.
    box->setEscapeButton(box->addButton(MiscText(263), QMessageBox::RejectRole));
    return box;
}

std::unique_ptr<QMessageBox> NewRestartQuestion(QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, BoxTitle(parent), MiscText(269),
                                             QMessageBox::NoButton, parent);
    box->setDefaultButton(box->addButton(MiscText(270), QMessageBox::AcceptRole));
    // Dismissing the question means later: AskRestart takes only the AcceptRole for a yes.
    box->setEscapeButton(box->addButton(MiscText(271), QMessageBox::RejectRole));
    return box;
}

// The default branch takes the RejectRole and any role not named above it, so a run is ended only
// by one of the two buttons that say so.
TCancelChoice TQtMainFormDialogs::AskCancel(QWidget* parent) {
    const auto box = NewCancelQuestion(parent);
    box->exec();
    switch (box->buttonRole(box->clickedButton())) {
    case QMessageBox::AcceptRole:
        return ccKeepConverted;
    case QMessageBox::DestructiveRole:
        return ccDiscardAll;
    default:
        return ccGoOn;
    }
}

void TQtMainFormDialogs::Error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, BoxTitle(parent), text, QMessageBox::Ok);
}

void TQtMainFormDialogs::Information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, BoxTitle(parent), text, QMessageBox::Ok);
}

QStringList TQtMainFormDialogs::OpenFiles(QWidget* parent, const QString& caption,
                                          const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, caption, QString(), filter);
}

std::optional<std::vector<TAddSource>> TQtMainFormDialogs::AddFolders(QWidget* parent) {
    return TAddFolderForm::AddFolder(parent);
}

QString TQtMainFormDialogs::ChooseFolder(QWidget* parent, const QString& caption,
                                         const QString& start) {
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

QString TQtMainFormDialogs::SaveFile(QWidget* parent, const QString& caption,
                                     const QString& suggested, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

std::vector<TAnalyseResult>
TQtMainFormDialogs::AnalyseFilesSilent(QWidget* parent, const std::vector<std::string>& files) {
    return TMPEGAnalyzeForm::AnalyseFilesSilent(parent, *this, files);
}

void TQtMainFormDialogs::Analyse(QWidget* parent, const std::vector<std::string>& files) {
    TMPEGAnalyzeForm::Analyse(parent, *this, files);
}

void TQtMainFormDialogs::OpenUrl(const std::string& url) {
    QDesktopServices::openUrl(QUrl(ToQ(url)));
}

bool TQtMainFormDialogs::ShowEncoderOptions(QWidget* parent, TEncoderMode mode,
                                            TEncoderSettings& settings) {
    return ShowEncoderSettings(parent, mode, settings);
}

// Takes the interface rather than the class, so that the error also reaches whatever stands in for
// the program's dialogs.
void ExploreFolderOrSay(QWidget* parent, IMainFormDialogs& dialogs, const std::string& folder) {
    if (!ACGlobal().ExploreFolder(folder)) dialogs.Error(parent, MiscText(268, {folder}));
}

void TQtMainFormDialogs::ShowSummary(QWidget* parent, const TRunSummary& summary) {
    // Both actions capture this, so this object must outlive the summary. They ask for the active
    // modal widget when they run, which puts their windows above the summary instead of behind it.
    // CanShowProperties is true in this class; a subclass that returns false makes the summary get
    // an empty action.
    TTranscodeSummaryForm::ViewConversionResults(
        parent, summary,
        [this](const std::string& folder) {
            ExploreFolderOrSay(QApplication::activeModalWidget(), *this, folder);
        },
        CanShowProperties() ? TTranscodeSummaryForm::TFileAction([this](const std::string& file) {
            ShowProperties(QApplication::activeModalWidget(), file);
        })
                            : TTranscodeSummaryForm::TFileAction());
}

void TQtMainFormDialogs::ShowProperties(QWidget* parent, const std::string& file) {
    TFilePropertiesForm::DisplayProperties(parent, file, false);
}

bool TQtMainFormDialogs::RunPreChecks(QWidget* parent, TToolFileList& list,
                                      std::vector<TPreConvertItem>& skipped) {
    if (!ACGlobal().Reg().GetBoolean(setting::kPerformConversionPreChecks)) return true;
    // The cast gives null for a null parent and for any other kind of widget; without the main
    // window there is nothing to check against, and the run may start.
    auto* main = qobject_cast<TQRTMainForm*>(parent);
    if (!main) return true;
    TPreCheckInput input;
    input.Mode = main->ActiveEncoderMode();
    const TEncoderFormat* format = FindEncoderFormat(input.Mode);
    // An unknown format has no entry, so its name stays empty.
    input.FormatName = format ? format->Caption : "";
    const TEncoderSettings& s = main->Settings();
    input.OutputBitrate = TEncodingHelpers::GetActiveEncodingBitrate(
        input.Mode, s.MP3, s.M4A, s.MP4, s.AAC, s.WMA, s.MPC, s.Ogg);
    // The first row of each path, letter case ignored.
    std::unordered_map<std::string, int> bitrates;
    // emplace leaves an existing key alone, which is what keeps the first row: "/m/A.mp3" at 320
    // followed by "/m/a.mp3" at 128 leaves 320 for both.
    for (const TFileListRow& row : main->Model().Rows())
        bitrates.emplace(text::UpperAscii(row.Filename), static_cast<int>(row.Bitrate));
    // -1 stands for a file without a row. The lambda refers to the local map, so input must not be
    // used after this method returns.
    input.SourceBitrate = [&bitrates](const std::string& file) {
        const auto it = bitrates.find(text::UpperAscii(file));
        return it == bitrates.end() ? -1 : it->second;
    };
    return RunPreCheckPass(list, skipped, input, [parent](const auto& items) {
        return TPrecheckForm::PreConversionChecks(parent, items);
    });
}

bool TQtMainFormDialogs::AskRestart(QWidget* parent) {
    const auto box = NewRestartQuestion(parent);
    box->exec();
    return box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
}

bool TQtMainFormDialogs::StartProgramAgain() {
    // The program itself, with no arguments: the list comes back from the file the
    // window left.
    TSpawnOptions options;
    options.StdOut = options.StdErr = kSpawnInherit;
    std::error_code ec;
    // On Linux this link leads to the running executable, whatever name or directory it was
    // started by. With ec a failure gives an empty path instead of an exception.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    int error = ec ? ec.value() : 0;
    // A link that could not be read skips the spawn: with ENOENT, error is 2 and pid is -1, so the
    // branch below logs that reason. Otherwise SpawnProcess fills in error itself.
    const pid_t pid = ec ? -1 : SpawnProcess({self}, options, &error);
    if (pid < 0) {
        ACGlobal().Log("Could not start the program again: " + ErrnoReason(error),
                       TLogLevel::Warning);
        return false;
    }
    ACGlobal().AddToLog("Started again for the new language");
    return true;
}

TOptionsRestart TQtMainFormDialogs::ShowOptions(QWidget* parent) {
    switch (ShowOptionsDialog(parent, TUpdateServices(*this))) {
    case TOptionsForm::ooLanguageChanged:
        return orNewLanguage;
    case TOptionsForm::ooUpdateChosen:
        // A chosen update asks for a restart only when the flag is set by now; without it the
        // window carries on as after a plain save.
        return ACGlobal().NeedsRestart() ? orUpdate : orNone;
    default:
        return orNone;
    }
}

// The window is the timer's context, so the check is dropped if the window is destroyed first;
// this object must still exist when it fires.
void TQtMainFormDialogs::WindowShown(QWidget* window) {
    // Once the window is up and painted, not in the middle of showing it.
    QTimer::singleShot(0, window,
                       [this, window] { ScheduledUpdateCheck(window, TUpdateServices(*this)); });
}

} // namespace zelvic::ui
