#pragma once

#include "engine/ConversionStart.h"
#include "engine/EncodeParams.h"
#include "engine/EncoderSettings.h"
#include "engine/FileListReader.h"
#include "engine/ToolFileList.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMessageBox;
class QWidget;

namespace zelvic::ui {

// The analysis of one output: 0 no problem, 1 problems found.
struct TAnalyseResult {
    std::string Filename;
    int Result = 0;
};

// The answer to the question whether to cancel a run.
enum TCancelChoice {
    ccGoOn,          // the run goes on from where it was paused
    ccKeepConverted, // the run ends; the files converted so far are kept
    ccDiscardAll     // the run ends and keeps nothing
};

// What the options dialog changed that the program must restart for.
enum TOptionsRestart {
    orNone,
    orNewLanguage, // a language was chosen; it applies from the next start
    orUpdate       // an update was handed to the desktop's installer
};

// What the summary of a run shows.
struct TRunSummary {
    std::string OutputFolder;                // empty: beside the sources
    const TToolFileList* FileList = nullptr; // Filename the output, OldFilename the source
    const TEncoderErrorList* Errors = nullptr;
    const std::vector<TPreConvertItem>* Skipped = nullptr;
    std::string FormatName;
    const std::vector<TAnalyseResult>* AnalyseResults = nullptr;
    // Sources with properties their output's format could not hold.
    const TEncoderErrorList* NotHeld = nullptr;
    // The run was cancelled; FileList holds what it kept and what it did not finish.
    bool Cancelled = false;
};

// Everything the main window asks of the user and of the windows around it. The
// program uses TQtMainFormDialogs; tests put simple fakes in its place. Windows that
// other parts of the program provide are reached through here too, so that the main
// window works before they exist (their actions stay disabled until they do).
class IMainFormDialogs {
  public:
    virtual ~IMainFormDialogs() = default;

    // Yes (true) or No.
    virtual bool Confirm(QWidget* parent, const QString& text) = 0;
    // Whether and how to cancel a run; keeping the converted files is the default.
    virtual TCancelChoice AskCancel(QWidget* parent) = 0;
    virtual void Error(QWidget* parent, const QString& text) = 0;
    virtual void Information(QWidget* parent, const QString& text) = 0;
    // The open-file dialog; the chosen files, empty when cancelled.
    virtual QStringList OpenFiles(QWidget* parent, const QString& caption,
                                  const QString& filter) = 0;
    // The Add Folders dialog; the folders to scan, nothing when cancelled.
    virtual std::optional<std::vector<TAddSource>> AddFolders(QWidget* parent) = 0;
    // A folder dialog seeded with start; empty when cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& caption, const QString& start) = 0;
    // A save dialog proposing suggested; it asks before it names an existing file.
    // Empty when cancelled.
    virtual QString SaveFile(QWidget* parent, const QString& caption, const QString& suggested,
                             const QString& filter) {
        (void)parent, (void)caption, (void)suggested, (void)filter;
        return {};
    }
    // Opens a web address with the desktop's browser.
    virtual void OpenUrl(const std::string& url) = 0;

    // The summary after a run.
    virtual void ShowSummary(QWidget* parent, const TRunSummary& summary) = 0;
    // Checks before a run; false stops it. May mark entries of list skipped and add
    // them to skipped.
    virtual bool RunPreChecks(QWidget* parent, TToolFileList& list,
                              std::vector<TPreConvertItem>& skipped) {
        (void)parent, (void)list, (void)skipped;
        return true;
    }
    // The analysis of the outputs after a run, one result per file analysed, each
    // with the file it belongs to.
    virtual std::vector<TAnalyseResult> AnalyseFilesSilent(QWidget* parent,
                                                           const std::vector<std::string>& files) {
        (void)parent, (void)files;
        return {};
    }

    // The windows that are not part of the program yet.
    virtual bool CanAnalyse() const { return false; }
    virtual bool CanShowProperties() const { return false; }
    virtual bool CanShowOptions() const { return false; }
    virtual bool CanShowEncoderOptions() const { return false; }
    virtual void Analyse(QWidget* parent, const std::vector<std::string>& files) {
        (void)parent, (void)files;
    }
    virtual void ShowProperties(QWidget* parent, const std::string& file) {
        (void)parent, (void)file;
    }
    // Whether the program must restart for the changes to take effect, and why.
    virtual TOptionsRestart ShowOptions(QWidget* parent) {
        (void)parent;
        return orNone;
    }
    // A new language was chosen: true to restart now, false for later.
    virtual bool AskRestart(QWidget* parent) = 0;
    // Starts the program anew (the caller then closes this one); false when it could
    // not be started.
    virtual bool StartProgramAgain() = 0;
    // Edits the settings of the format; true when they changed.
    virtual bool ShowEncoderOptions(QWidget* parent, TEncoderMode mode,
                                    TEncoderSettings& settings) {
        (void)parent, (void)mode, (void)settings;
        return false;
    }
    // The main window was shown for the first time (the update check starts here).
    virtual void WindowShown(QWidget* window) { (void)window; }
};

// The program's own dialogs.
class TQtMainFormDialogs : public IMainFormDialogs {
  public:
    bool Confirm(QWidget* parent, const QString& text) override;
    TCancelChoice AskCancel(QWidget* parent) override;
    void Error(QWidget* parent, const QString& text) override;
    void Information(QWidget* parent, const QString& text) override;
    QStringList OpenFiles(QWidget* parent, const QString& caption, const QString& filter) override;
    std::optional<std::vector<TAddSource>> AddFolders(QWidget* parent) override;
    QString ChooseFolder(QWidget* parent, const QString& caption, const QString& start) override;
    QString SaveFile(QWidget* parent, const QString& caption, const QString& suggested,
                     const QString& filter) override;
    void OpenUrl(const std::string& url) override;
    void ShowSummary(QWidget* parent, const TRunSummary& summary) override;
    bool RunPreChecks(QWidget* parent, TToolFileList& list,
                      std::vector<TPreConvertItem>& skipped) override;
    std::vector<TAnalyseResult> AnalyseFilesSilent(QWidget* parent,
                                                   const std::vector<std::string>& files) override;
    bool CanAnalyse() const override { return true; }
    void Analyse(QWidget* parent, const std::vector<std::string>& files) override;
    bool CanShowEncoderOptions() const override { return true; }
    bool CanShowProperties() const override { return true; }
    void ShowProperties(QWidget* parent, const std::string& file) override;
    bool ShowEncoderOptions(QWidget* parent, TEncoderMode mode,
                            TEncoderSettings& settings) override;
    bool CanShowOptions() const override { return true; }
    TOptionsRestart ShowOptions(QWidget* parent) override;
    bool AskRestart(QWidget* parent) override;
    bool StartProgramAgain() override;
    void WindowShown(QWidget* window) override;
};

// The questions of AskCancel (Keep converted files, the default; Discard all; Continue)
// and of AskRestart (Restart now, the default; Later).
std::unique_ptr<QMessageBox> NewCancelQuestion(QWidget* parent);
std::unique_ptr<QMessageBox> NewRestartQuestion(QWidget* parent);

// Shows folder with the desktop's file manager, or tells the user that the desktop
// could not open it.
void ExploreFolderOrSay(QWidget* parent, IMainFormDialogs& dialogs, const std::string& folder);

// The summary's title: misc string 38 when nothing was in the run, 37 when a file
// failed or the analysis found a problem, else 40 or 34 with the count.
QString SummaryTitle(const TRunSummary& summary);

} // namespace zelvic::ui
