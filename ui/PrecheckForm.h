#pragma once

#include "engine/ConversionStart.h"
#include "engine/EncodeParams.h"
#include "ui/UIBaseForm.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QRadioButton;
class QTableWidget;

namespace zelvic {
class TToolFileList;
}

namespace zelvic::ui {

enum TPreConvertResult { pcrUndefined, pcrAbort, pcrSkip, pcrConvertAnyway };

// What the extension says about a source: whether it is lossy, and the name the
// warnings use for it (empty for extensions not known).
struct TSourceKind {
    bool Lossy = false;
    std::string_view Text;
};
TSourceKind SourceKindOf(const std::string& fileName);

// What the pass compares the sources with.
struct TPreCheckInput {
    TEncoderMode Mode = emUnknown;
    std::string FormatName; // the output format's name as the main window shows it
    int OutputBitrate = 0;  // the output's estimate, kbit/s
    // The source's bit rate as its row in the list shows it; -1 when it has no row.
    std::function<int(const std::string& fileName)> SourceBitrate;
};

// The conversions of list that cannot gain quality, each with its reason.
std::vector<TPreConvertItem> FindPreConvertItems(const TToolFileList& list,
                                                 const TPreCheckInput& input);

// The whole pass before a run: without items the run may start; else ask decides.
// Skip marks the files skipped in list and adds them to skipped with the reason;
// true when the run may start.
bool RunPreCheckPass(
    TToolFileList& list, std::vector<TPreConvertItem>& skipped, const TPreCheckInput& input,
    const std::function<TPreConvertResult(const std::vector<TPreConvertItem>&)>& ask);

// The list of conversions that cannot gain quality, and what to do with them.
class TPrecheckForm : public TUIBaseForm {
    Q_OBJECT
  public:
    TPrecheckForm(QWidget* parent, const std::vector<TPreConvertItem>& items);
    // The dialog: skip the files, convert them anyway, or abort (also when closed).
    static TPreConvertResult PreConversionChecks(QWidget* parent,
                                                 const std::vector<TPreConvertItem>& items);

    // After the dialog closed.
    TPreConvertResult Result() const { return FResult; }

    QTableWidget* WarningList;
    QRadioButton* SkipRadioButton;
    QRadioButton* ConvertAnywayRadioButton;

  public Q_SLOTS:
    void accept() override;
    void reject() override;

  private:
    TPreConvertResult FResult = pcrAbort;
};

} // namespace zelvic::ui
