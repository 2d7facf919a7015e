#pragma once

#include "ui/UIBaseForm.h"

class QLabel;
class QLineEdit;
class QSpinBox;

namespace zelvic::ui {

// The proxy the update check goes through. The password lives in the desktop keyring
// (the settings store keeps it there), never in the options file, and is never shown.
class TProxyForm : public TUIBaseForm {
    Q_OBJECT
  public:
    explicit TProxyForm(QWidget* parent);

    // Shows the dialog with the settings; true (and written back) on OK.
    static bool ChangeProxySettings(QWidget* parent);

    void LoadSettings();
    void SaveSettings();

    QLineEdit* AddressEdit;
    QLineEdit* UsernameEdit;
    QLineEdit* PasswordEdit;
    QSpinBox* PortSpinEdit;
    QLabel* SessionPasswordLabel;
};

} // namespace zelvic::ui
