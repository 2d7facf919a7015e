#pragma once

#include "engine/EncodeSupervisor.h"
#include "ui/UIBaseForm.h"

#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QAction;

namespace zelvic::ui {

// The modal window of a conversion: the current file with its own bar and position,
// the overall bar with the file count, Cancel and Minimize. When several files are
// converted at once, one row per running file (name, bar, position) takes the place of
// the current file, and the file count says how many are done. Closing it (title bar,
// Escape) asks to cancel the run, as the Cancel button does; only the end of the run
// or a confirmed cancel closes it.
class TTranscodeProgressForm : public TUIBaseForm {
    Q_OBJECT
  public:
    explicit TTranscodeProgressForm(QWidget* parent = nullptr);

    // The buttons take these actions.
    void SetActions(QAction* cancel, QAction* minimize);
    // Before the run: how many files are converted at once (the rows to show).
    void SetJobs(int jobs);
    // Shows one update; source is the current entry's source file.
    void ApplyProgress(const TEncodeProgress& p, const std::string& source);
    // Shows an update of several files at once; sources[i] is the source of p.Running[i].
    void ApplyRunning(const TEncodeProgress& p, const std::vector<std::string>& sources);

    // One row per running file; the first rows are filled in file order.
    struct TRow {
        QLabel* Name;
        QProgressBar* Bar;
        QLabel* Position;
    };
    const std::vector<TRow>& Rows() const { return FRows; }
    // Rows shown at most; further running files count in the overall progress only.
    static constexpr int kMaxRows = 8;
    // Closes the window for good (the run ended or was cancelled).
    void CloseForGood();

    QLabel* Label1;             // "Overall progress"
    QLabel* Label2;             // file count
    QLabel* Label3;             // header
    QLabel* Label4;             // position
    QLabel* Label5;             // current file's path
    QProgressBar* ProgressBar1; // overall: one step per file
    QProgressBar* ProgressBar2; // the current file, 0 to 101
    QPushButton* CancelButton;
    QPushButton* MinimizeButton;

  protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void SetPath(const QString& fullPath);
    void ShowRows(bool show);
    void FitHeight();

    QAction* FCancelAction = nullptr;
    QString FPath;
    bool FClosing = false;
    QWidget* FRowsBox = nullptr;
    std::vector<TRow> FRows;
    int FNameRoom = 0;
};

} // namespace zelvic::ui
