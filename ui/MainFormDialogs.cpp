#include "ui/MainFormDialogs.h"

#include "app/SettingKeys.h"
#include "base/Ascii.h"
#include "ui/AddFolderForm.h"
#include "ui/EncoderSettingsForm.h"
#include "ui/FileListModel.h"
#include "ui/FilePropertiesForm.h"
#include "ui/MPEGAnalyzeForm.h"
#include "ui/MainForm.h"
#include "ui/PrecheckForm.h"
#include "ui/QtText.h"
#include "ui/TranscodeSummaryForm.h"
#include "ui/UpdateFlow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <unordered_map>

namespace zelvic::ui {

namespace {

QString BoxTitle(QWidget* parent) {
    return parent && parent->window() ? parent->window()->windowTitle() : QString();
}

} // namespace

bool TQtMainFormDialogs::Confirm(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, BoxTitle(parent), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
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

void TQtMainFormDialogs::ShowSummary(QWidget* parent, const TRunSummary& summary) {
    TTranscodeSummaryForm::ViewConversionResults(
        parent, summary, [](const std::string& folder) { ACGlobal().ExploreFolder(folder); },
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
    auto* main = qobject_cast<TQRTMainForm*>(parent);
    if (!main) return true;
    TPreCheckInput input;
    input.Mode = main->ActiveEncoderMode();
    const TEncoderFormat* format = FindEncoderFormat(input.Mode);
    input.FormatName = format ? format->Caption : "";
    const TEncoderSettings& s = main->Settings();
    input.OutputBitrate = TEncodingHelpers::GetActiveEncodingBitrate(
        input.Mode, s.MP3, s.M4A, s.MP4, s.AAC, s.WMA, s.MPC, s.Ogg);
    // The first row of each path, letter case ignored.
    std::unordered_map<std::string, int> bitrates;
    for (const TFileListRow& row : main->Model().Rows())
        bitrates.emplace(text::UpperAscii(row.Filename), static_cast<int>(row.Bitrate));
    input.SourceBitrate = [&bitrates](const std::string& file) {
        const auto it = bitrates.find(text::UpperAscii(file));
        return it == bitrates.end() ? -1 : it->second;
    };
    return RunPreCheckPass(list, skipped, input, [parent](const auto& items) {
        return TPrecheckForm::PreConversionChecks(parent, items);
    });
}

bool TQtMainFormDialogs::ShowOptions(QWidget* parent) {
    return ShowOptionsDialog(parent, TUpdateServices(*this));
}

void TQtMainFormDialogs::WindowShown(QWidget* window) {
    // Once the window is up and painted, not in the middle of showing it.
    QTimer::singleShot(0, window,
                       [this, window] { ScheduledUpdateCheck(window, TUpdateServices(*this)); });
}

} // namespace zelvic::ui
