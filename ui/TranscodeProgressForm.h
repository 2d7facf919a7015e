#pragma once

#include "engine/EncodeSupervisor.h"
#include "ui/UIBaseForm.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QAction;

namespace zelvic::ui {

// The modal window of a conversion: the current file with its own bar and position,
// the overall bar with the file count, Cancel and Minimize. Closing it (title bar,
// Escape) asks to cancel the run, as the Cancel button does; only the end of the run
// or a confirmed cancel closes it.
class TTranscodeProgressForm : public TUIBaseForm {
    Q_OBJECT
  public:
    explicit TTranscodeProgressForm(QWidget* parent = nullptr);

    // The buttons take these actions.
    void SetActions(QAction* cancel, QAction* minimize);
    // Shows one update; source is the current entry's source file.
    void ApplyProgress(const TEncodeProgress& p, const std::string& source);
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

    QAction* FCancelAction = nullptr;
    QString FPath;
    bool FClosing = false;
};

} // namespace zelvic::ui
