/*
 * Builds the dialog that asks whether to check for an update now, be asked again later or turn the
 * checks off, and turns its controls into a TUpdateCheckChoice. The constructor reads the stored
 * interval to preset the delay but writes no setting; acting on the answer is left to the caller.
 * Ask runs the dialog modally and reads Choice only after OK.
 */
#include "ui/UpdateCheckForm.h"

#include "app/SettingKeys.h"
#include "ui/DialogButtons.h"
#include "ui/ProxyForm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zelvic::ui {

TUpdateCheckForm::TUpdateCheckForm(QWidget* parent, std::function<void(QWidget*)> proxyOptions)
    : TUIBaseForm("UpdateCheckForm", false, parent) {
    auto* header = new QLabel(this);
    header->setObjectName(QStringLiteral("HeaderLabel"));
    header->setWordWrap(true);
    ProceedRadioButton = new QRadioButton(this);
    ProceedRadioButton->setObjectName(QStringLiteral("ProceedRadioButton"));
    SkipRadioButton = new QRadioButton(this);
    SkipRadioButton->setObjectName(QStringLiteral("SkipRadioButton"));
    DisableRadioButton = new QRadioButton(this);
    DisableRadioButton->setObjectName(QStringLiteral("DisableRadioButton"));
    auto* group = new QButtonGroup(this);
    for (QRadioButton* r : {ProceedRadioButton, SkipRadioButton, DisableRadioButton})
        group->addButton(r);
    auto* askAgain = new QLabel(this);
    askAgain->setObjectName(QStringLiteral("AskAgainLabel"));
    AskAgainComboBox = new QComboBox(this);
    AskAgainComboBox->setObjectName(QStringLiteral("AskAgainComboBox"));
    // The order matters: the constructor and Choice take index 0 as 7 days and index 1 as 30.
    AskAgainComboBox->addItems({QStringLiteral("One week"), QStringLiteral("One month")});
    askAgain->setBuddy(AskAgainComboBox);
    OptionsButton = new QPushButton(this);
    OptionsButton->setObjectName(QStringLiteral("OptionsButton"));

    auto* grid = new QGridLayout;
    grid->addWidget(ProceedRadioButton, 0, 0, 1, 3);
    grid->addWidget(SkipRadioButton, 1, 0, 1, 3);
    grid->addWidget(askAgain, 2, 1);
    grid->addWidget(AskAgainComboBox, 2, 2);
    grid->addWidget(DisableRadioButton, 3, 0, 1, 3);
    // The empty first column indents the delay row beneath the Skip button, while the radio
    // buttons span it.
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnStretch(3, 1);

    QDialogButtonBox* buttons = NewOkCancelButtons(this);
    // A button with the reset role neither accepts nor rejects, so the dialog stays open while the
    // options are changed.
    buttons->addButton(OptionsButton, QDialogButtonBox::ResetRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    ProceedRadioButton->setChecked(true);
    const int interval = ACGlobal().Reg().GetInteger(setting::kUpdateCheckInterval, -1);
    // Only a stored 7 selects one week; any other value, the default of -1 included, selects one
    // month.
    AskAgainComboBox->setCurrentIndex(interval == 7 ? 0 : 1);
    const auto follow = [askAgain, this] {
        askAgain->setEnabled(SkipRadioButton->isChecked());
        AskAgainComboBox->setEnabled(SkipRadioButton->isChecked());
    };
    connect(SkipRadioButton, &QRadioButton::toggled, this, follow);
    // toggled fires on changes only, so the first state is set by hand: Proceed is checked, and
    // the delay starts disabled.
    follow();
    connect(OptionsButton, &QPushButton::clicked, this,
            [this, proxyOptions] { proxyOptions(this); });
    FinishCreate();
}

TUpdateCheckChoice TUpdateCheckForm::Choice() const {
    TUpdateCheckChoice c;
    c.Kind = SkipRadioButton->isChecked()      ? TUpdateCheckChoice::ucSkip
             : DisableRadioButton->isChecked() ? TUpdateCheckChoice::ucDisable
                                               : TUpdateCheckChoice::ucProceed;
    // Read even when the box is disabled: with a stored 7 and Proceed chosen, the interval is
    // still 7.
    c.IntervalDays = AskAgainComboBox->currentIndex() == 0 ? 7 : 30;
    return c;
}

std::optional<TUpdateCheckChoice> TUpdateCheckForm::Ask(QWidget* parent) {
    TUpdateCheckForm form(parent, [](QWidget* p) { TProxyForm::ChangeProxySettings(p); });
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    return form.Choice();
}

} // namespace zelvic::ui
