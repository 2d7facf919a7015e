#pragma once

#include "ui/UIBaseForm.h"

#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zelvic::ui {

// The small modal "Working..." dialog of a long task (the analysis): a status line, an
// optional file name, a bar that shows its percentage or a busy bar, and Cancel. The
// user cannot close it; its owner closes it when the task ends. The task gives Cancel
// its own meaning.
class TSmallProgressForm : public TUIBaseForm {
    Q_OBJECT
  public:
    explicit TSmallProgressForm(QWidget* parent = nullptr);
    ~TSmallProgressForm() override;

    // A max of -1 hides the bar and Cancel; otherwise the bar runs from 1 to max (when
    // max changed) and stands at current. A caption that is not empty replaces the
    // window's; text goes to the status line. The busy bar makes way at the first call.
    void SetParams(int current, int max, const QString& caption, const QString& text);
    // A busy bar in the bar's place until the next SetParams, for a task that cannot
    // tell how far it is.
    void ShowMarquee();
    // Shows the file name line; hideCancel gives the bar the whole width.
    void ActivateFilename(bool hideCancel);
    void SetFilename(const QString& fileName);

    QLabel* StaticLabel;
    QLabel* FilenameLabel;
    QProgressBar* ProgressBar;
    QProgressBar* MarqueeBar;
    QPushButton* CancelButton;

  protected:
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QString FFilename;
    bool FCursorSet = false;
};

} // namespace zelvic::ui
