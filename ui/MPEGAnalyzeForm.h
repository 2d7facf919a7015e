#pragma once

#include "analysis/MP3AnalyzeThread.h"
#include "ui/MainFormDialogs.h"
#include "ui/UIBaseForm.h"

#include <QWidget>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTextBrowser;

namespace zelvic::ui {

// The bit-rate distribution of one MPEG file: a bar per bit rate, as long as its share
// of the frames.
class TBitrateChart : public QWidget {
    Q_OBJECT
  public:
    explicit TBitrateChart(QWidget* parent = nullptr);
    void SetData(const QString& title, std::vector<TNumberItem> bars);
    const std::vector<TNumberItem>& Bars() const { return FBars; }
    QSize sizeHint() const override { return {420, 300}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString FTitle;
    std::vector<TNumberItem> FBars;
};

// The analysis window: checks MPEG and FLAC files on a worker while a small progress
// dialog shows how far it is, then lists each file with its rating; the details pane
// shows the selected file's report and bit-rate chart. Reports can be saved.
class TMPEGAnalyzeForm : public TUIBaseForm {
    Q_OBJECT
  public:
    TMPEGAnalyzeForm(QWidget* parent, IMainFormDialogs& dialogs);
    // Removes the report pages it rendered.
    ~TMPEGAnalyzeForm() override;

    // The main window's Analyse command: the window over files, scanned and shown
    // unless the scan was cancelled; a message when none of them can be analysed.
    static void Analyse(QWidget* parent, IMainFormDialogs& dialogs,
                        const std::vector<std::string>& files);
    // The analysis after a conversion: no window, only the progress dialog. One result
    // per file analysed, by name; nothing when the user cancelled.
    static std::vector<TAnalyseResult> AnalyseFilesSilent(QWidget* parent,
                                                          IMainFormDialogs& dialogs,
                                                          const std::vector<std::string>& files);

    // Adds a row when the file exists and is an MPEG file, or a FLAC file while the
    // FLAC tool is there.
    bool AddFileCallback(const std::string& fileName);
    // Analyses every row; modal, with a progress dialog whose Cancel stops the run
    // between files (the rows then stay not scanned).
    void ScanFiles();
    bool ScanAborted() const { return FScanAborted; }
    // After a scan: tells the user when FLAC files were left out for want of the tool.
    void ShowFLACWarning();
    // One entry per row: 1 when it is not rated good.
    std::vector<TAnalyseResult> GetResultAsList() const;

    int FileCount() const { return static_cast<int>(FRows.size()); }
    const TMPEGNode& Row(int row) const { return FRows[static_cast<size_t>(row)]; }
    // The row's bit-rate distribution; null for rows that have none.
    const TBitrateItem* BitrateItem(int row) const;
    // The focused row, -1 for none.
    int CurrentRow() const;

    // Renders row's report to target (replacing it); empty when saved, else the
    // message shown for it.
    QString SaveReportTo(int row, const std::string& target) const;
    // Every row's report into folder under the audio file's name. Reports that exist
    // there are replaced only when the user agrees; failures are shown one by one.
    void SaveAllReportsTo(const std::string& folder);
    // The full names of the rows rated bad, one per line; empty when written, else why not.
    QString SaveBadFilesTo(const std::string& target) const;

    QAction* SaveAllReportsAction;
    QAction* SaveReportAction;
    QAction* SaveBadFilesAction;
    QAction* PropertiesAction;
    QAction* ToggleSidebarAction;
    QMenu* AdvancedMenu;
    QMenu* SaveReportMenu;
    QListWidget* FileList;
    QWidget* DetailsPane;
    QLabel* FileValue;
    QLabel* QualityValue;
    QLabel* QualityIcon;
    QLabel* SyncErrorsValue;
    QLabel* XingValue;
    QStackedWidget* DetailsStack;
    QLabel* NoReportLabel;
    QTabWidget* DetailsPages;
    QTextBrowser* ReportBrowser;
    TBitrateChart* Chart;
    QLabel* FLACResultLabel;
    QLabel* FLACErrorLabel;
    QLabel* FLACStateLabel;
    QLabel* FLACID3v2Label;

  Q_SIGNALS:
    // On the main thread before file index of count is analysed; the worker waits.
    void FileProgress(int index, int count);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void UpdateRows();
    void ShowDetails(int row);
    void ShowReportPage(int row);
    void UpdateActions();
    void SaveReport();
    void SaveAllReports();
    void SaveBadFiles();
    void ShowProperties();

    IMainFormDialogs& FDialogs;
    std::vector<TMPEGNode> FRows;
    std::vector<TBitrateItem> FBRFilesList;
    // Rendered report pages by row; removed with the window.
    std::vector<std::string> FPages;
    bool FFLACInvolved = false;
    bool FFLACEXEExists = false;
    bool FScanAborted = false;
    bool FScanned = false;
    QSplitter* FSplitter;
};

} // namespace zelvic::ui
