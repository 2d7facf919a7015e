#pragma once

#include "ui/UIBaseForm.h"

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zelvic::ui {

// What the user chose in the update check dialog.
struct TUpdateCheckChoice {
    enum TKind { ucProceed, ucSkip, ucDisable };
    TKind Kind = ucProceed;
    int IntervalDays = 30; // 7 or 30, whichever choice was made
};

// Asks whether to look for an update now, later or never; its Options button opens the
// proxy settings.
class TUpdateCheckForm : public TUIBaseForm {
    Q_OBJECT
  public:
    TUpdateCheckForm(QWidget* parent, std::function<void(QWidget*)> proxyOptions);

    // The choice on OK; nothing on Cancel.
    static std::optional<TUpdateCheckChoice> Ask(QWidget* parent);
    TUpdateCheckChoice Choice() const;

    QRadioButton* ProceedRadioButton;
    QRadioButton* SkipRadioButton;
    QRadioButton* DisableRadioButton;
    QComboBox* AskAgainComboBox;
    QPushButton* OptionsButton;
};

} // namespace zelvic::ui
