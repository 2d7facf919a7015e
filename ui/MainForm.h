#pragma once

#include "app/ACGlobal.h"
#include "base/FileIO.h"
#include "engine/ConversionStart.h"
#include "engine/EncodeSupervisor.h"
#include "engine/EncoderSettings.h"
#include "engine/FileListReader.h"
#include "engine/ToolFileList.h"
#include "ui/MainFormDialogs.h"
#include "ui/TaskbarProgress.h"
#include "ui/UIBaseForm.h"

#include <QMainWindow>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace zelvic::ui {

class TEncodeWaitThread;
class TFileListModel;
class TFileListView;
class TTranscodeProgressForm;

// The file that hands the list to the instance started again for a new language;
// the new window takes the names (and removes the file) when it is first shown.
std::string RestartListFilename();
TFileStatus SaveRestartList(const std::vector<std::string>& files);
std::vector<std::string> TakeRestartList();

// The program's main window: the toolbar, the list of source files, the output panel
// and the conversion it starts.
class TQRTMainForm : public QMainWindow {
    Q_OBJECT
  public:
    explicit TQRTMainForm(IMainFormDialogs& dialogs, QWidget* parent = nullptr);
    ~TQRTMainForm() override;

    // The format chosen in the list; emUnknown when none is.
    TEncoderMode ActiveEncoderMode() const;
    void LoadWindowSettings();
    void SaveWindowSettings();
    // The line above the list and the actions that depend on the list.
    void UpdateHeaderInfo();
    // FFileList from all rows, or from the selected ones (all when none is selected).
    void BuildFileList(bool selectionOnly);
    // "Converting 3 file(s) to MP3" with count, else the format's name.
    QString GetFormatCaption(bool withCount) const;

    // Adds what sources stand for: the rows are read on a worker and come in batches;
    // a second call while one is running waits for its turn.
    void AddSources(std::vector<TAddSource> sources);
    bool Adding() const;
    void CancelAdding();

    // For the tests and the screenshots.
    TFileListModel& Model() const { return *FModel; }
    TFileListView& View() const { return *FileList; }
    const TToolFileList& LastFileList() const { return FFileList; }
    const TEncoderSettings& Settings() const { return FSettings; }
    const TEncoderErrorList& ErrorFileList() const { return FErrorFileList; }
    const std::vector<TPreConvertItem>& SkippedList() const { return FSkippedList; }
    bool Aborted() const { return FAborted; }
    bool RunActive() const { return FEncodeThread != nullptr; }
    TTranscodeProgressForm* ProgressForm() const { return FProgressForm; }
    TTaskbarProgress& Taskbar() { return FTaskbar; }
    QLabel* HeaderLabel() const { return FHeaderLabel; }

    QAction* AddDirectoryAction;
    QAction* AddFilesAction;
    QAction* RemoveSelectedAction;
    QAction* AnalyseAction;
    QAction* PropertiesAction;
    QAction* OptionsAction;
    QAction* SelectAllAction;
    QAction* SelectNoneAction;
    QAction* MP3SettingsAction;
    QAction* BrowseSaveToFolderAction;
    QAction* ConvertAction;
    QAction* StopThreadAction;
    QAction* MinimizeAction;
    QAction* VisitWebAction;

    TFileListView* FileList;
    QLineEdit* SaveToFolderEdit;
    QCheckBox* OutputToSameFolderCheckBox;
    QComboBox* OutputFormatComboBox;
    QLabel* DescriptionLabel;
    QCheckBox* PostAnalyseCheckBox;
    QPushButton* ConvertButton;

  Q_SIGNALS:
    // The last batch of an AddSources call has arrived.
    void AddingFinished();
    // The progress window has shown an update.
    void ProgressShown(const zelvic::TEncodeProgress& progress);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void CreateActions();
    void CreateWidgets();
    void LoadColumns();
    void SaveColumns();
    void UpdateActionStates();
    void FormatChanged();
    void SortByColumn(int column);
    void ShowHeaderMenu(const QPoint& at);
    void ShowListMenu(const QPoint& at);
    std::vector<std::string> SelectedPaths() const;

    // Actions.
    void AddFilesActionExecute();
    void AddDirectoryActionExecute();
    void RemoveSelectedActionExecute();
    void AnalyseActionExecute();
    void PropertiesActionExecute();
    void OptionsActionExecute();
    void MP3SettingsActionExecute();
    void BrowseSaveToFolderActionExecute();
    void ConvertActionExecute();
    void StopThreadActionExecute();
    void MinimizeActionExecute();
    void VisitWebActionExecute();

    // The run.
    void StartConversion();
    void UpdateProgress(const TEncodeProgress& p);
    void ConversionDone();
    void DeleteConvertedSources();
    void ShowSummary();
    void SetTaskbarProgress(bool show, int position, int maximum);
    // The output folder of the next run: empty beside the sources; false when there is
    // none to use.
    bool OutputFolder(std::string& folder);

    // Adding.
    void StartNextReader();
    // Takes the rows the reader has handed over into the list, a bounded number per
    // turn of the event loop, so that painting and input get their turns between.
    void TakeIncomingRows();
    // The busy cursor while rows are read; the window stays usable.
    void SetBusyCursor(bool busy);
    void ReaderFinished(bool cancelled, const std::string& failure);

    IMainFormDialogs& FDialogs;
    TEncoderSettings FSettings;
    TToolFileList FFileList;
    TEncoderMode FEncodeMode = emUnknown;
    bool FAborted = false;
    bool FKeepsConverted = false; // the cancelled run keeps the files it converted
    int FTotalFiles = 0;
    TTranscodeProgressForm* FProgressForm = nullptr;
    TEncodeWaitThread* FEncodeThread = nullptr;
    TEncoderErrorList FErrorFileList;
    TEncoderErrorList FTagsNotHeld;
    std::vector<TPreConvertItem> FSkippedList;
    std::vector<TAnalyseResult> FAnalyseResultList;
    std::string FOutputFolder;  // of the last run; empty: beside the sources
    std::string FCreatedFolder; // the highest level of it that the last run made
    bool FRunVerified = true;   // the last run decoded each output to check it
    QString FNoFilesCaption;
    QString FNoFilesDesc;
    TTaskbarProgress FTaskbar;
    TWidgetDimensions FDimensions{*this, true};

    TFileListModel* FModel;
    QLabel* FHeaderLabel;
    QLabel* FSaveToFolderLabel;
    QPushButton* FBrowseButton;
    QPushButton* FEncoderOptionsButton;
    QLabel* FAddingLabel;
    QPushButton* FCancelAddButton;
    QToolBar* FToolBar;

    std::unique_ptr<TFileListReader> FReader;
    std::mutex FIncomingLock;
    std::deque<TFileListRow> FIncoming; // read, not yet in the list
    bool FTakePosted = false;           // a TakeIncomingRows is on its way
    std::deque<std::vector<TAddSource>> FPendingSources;
    int FAddedRows = 0;
    bool FShownOnce = false;
    bool FBusyCursor = false;
    std::vector<int> FHiddenWidths;
};

} // namespace zelvic::ui
