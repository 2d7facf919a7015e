/*
 * Lets the user edit the proxy settings in a modal dialog. The constructor builds the fields and
 * fills them from the settings store; the fields are then plain copies, and ChangeProxySettings
 * writes them back only after OK.
 */
#include "ui/ProxyForm.h"

#include "app/SettingKeys.h"
#include "ui/DialogButtons.h"
#include "ui/QtText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zelvic::ui {

TProxyForm::TProxyForm(QWidget* parent) : TUIBaseForm("ProxyForm", false, parent) {
    auto* note = new QLabel(this);
    note->setObjectName(QStringLiteral("NoteLabel"));
    note->setWordWrap(true);
    AddressEdit = new QLineEdit(this);
    AddressEdit->setObjectName(QStringLiteral("AddressEdit"));
    AddressEdit->setMinimumWidth(240);
    UsernameEdit = new QLineEdit(this);
    UsernameEdit->setObjectName(QStringLiteral("UsernameEdit"));
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PortSpinEdit = new QSpinBox(this);
    PortSpinEdit->setObjectName(QStringLiteral("PortSpinEdit"));
    // The range must be set before LoadSettings runs: a spin box clamps its value, and with Qt's
    // default maximum of 99 a stored 8080 would turn into 99.
    PortSpinEdit->setRange(1, 65535);
    SessionPasswordLabel = new QLabel(this);
    SessionPasswordLabel->setObjectName(QStringLiteral("SessionPasswordLabel"));
    SessionPasswordLabel->setWordWrap(true);
    // Shown only when the store cannot keep secrets persistently.
    SessionPasswordLabel->setVisible(!ACGlobal().Reg().SecretsPersistent());

    auto* form = new QFormLayout;
    const auto row = [&](const char* label, QWidget* field) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(label));
        // The buddy lets a mnemonic in the label's text move the focus to its field.
        l->setBuddy(field);
        form->addRow(l, field);
    };
    row("AddressLabel", AddressEdit);
    row("UsernameLabel", UsernameEdit);
    row("PasswordLabel", PasswordEdit);
    row("PortLabel", PortSpinEdit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(SessionPasswordLabel);
    layout->addWidget(NewOkCancelButtons(this));
    LoadSettings();
    FinishCreate();
}

void TProxyForm::LoadSettings() {
    const TACRegistryUnit& reg = ACGlobal().Reg();
    AddressEdit->setText(ToQ(reg.GetString(setting::kProxyAddress)));
    UsernameEdit->setText(ToQ(reg.GetString(setting::kProxyUser)));
    PasswordEdit->setText(ToQ(reg.GetString(TACRegistryUnit::kProxyPasswordKey)));
    // Without a stored port, -1 is clamped to the range and the box shows 1.
    PortSpinEdit->setValue(reg.GetInteger(setting::kProxyPort, -1));
}

void TProxyForm::SaveSettings() {
    TACRegistryUnit& reg = ACGlobal().Reg();
    // Only the address is trimmed; spaces may belong to a user name or password, so those are
    // stored as typed.
    reg.SetString(setting::kProxyAddress, FromQ(AddressEdit->text().trimmed()));
    reg.SetString(setting::kProxyUser, FromQ(UsernameEdit->text()));
    reg.SetString(TACRegistryUnit::kProxyPasswordKey, FromQ(PasswordEdit->text()));
    reg.SetInteger(setting::kProxyPort, PortSpinEdit->value());
}

bool TProxyForm::ChangeProxySettings(QWidget* parent) {
    TProxyForm form(parent);
    // Cancelling returns before SaveSettings, so the store keeps its old values.
    if (form.exec() != QDialog::Accepted) return false;
    form.SaveSettings();
    return true;
}

} // namespace zelvic::ui
