#pragma once

#include "ui/MainFormDialogs.h"
#include "ui/UIBaseForm.h"

#include <functional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace zelvic::ui {

enum TSummaryRowKind { srkPlain, srkProblem, srkSkipped };

// One row of the summary: the file it names, the result text and how it is drawn.
struct TSummaryRow {
    std::string Filename;
    std::string Result;
    TSummaryRowKind Kind = srkPlain;
    bool operator==(const TSummaryRow&) const = default;
};

// Every entry of the run with its result, then the files left out with their reasons.
// An analysis result belongs to the output it names; an output without one has no
// problem.
std::vector<TSummaryRow> SummaryRows(const TRunSummary& summary);

// The results of a run: a title, the list of files behind a details link, and the
// output folder.
class TTranscodeSummaryForm : public TUIBaseForm {
    Q_OBJECT
  public:
    using TFileAction = std::function<void(const std::string& file)>;

    // openFolder opens the output folder; properties shows the properties of a file.
    TTranscodeSummaryForm(QWidget* parent, const TRunSummary& summary, TFileAction openFolder,
                          TFileAction properties);
    static void ViewConversionResults(QWidget* parent, const TRunSummary& summary,
                                      TFileAction openFolder, TFileAction properties);

    // Shows or hides the list of files.
    void SetDetailsShown(bool shown);

    QLabel* TitleLabel;
    QPushButton* ShowDetailsLink;
    QPushButton* HideDetailsLink;
    QTreeWidget* ResultList;
    QLabel* DetailsLabel; // the current row's file and result, whole
    QPushButton* OpenFolderButton;
    QAction* PropertiesAction;

  private:
    std::string FOutputFolder;
    TFileAction FProperties;
};

} // namespace zelvic::ui
