#pragma once

#include "ui/UIBaseForm.h"

#include <QString>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

namespace zelvic::ui {

// The folder picker: the platform's folder dialog opened at initial. The chosen folder
// with a trailing separator; empty when cancelled.
QString SelectFolder(QWidget* parent, const QString& initial);
// A message box with the error.
void ShowError(QWidget* parent, const QString& text);

// What the options dialog opens; tests put their own in place.
struct TOptionsHooks {
    std::function<QString(QWidget* parent, const QString& initial)> ChooseFolder = SelectFolder;
    // The language file the user picked, or nothing.
    std::function<std::optional<std::string>(QWidget* parent)> ChooseLanguage;
    // The update check; true when the user chose to install an update.
    std::function<bool(QWidget* parent)> CheckForUpdates;
    // Says that the settings could not be saved.
    std::function<void(QWidget* parent, const QString& text)> Error = ShowError;
};

// The options dialog: conflicting names, output names and folders, deleting sources, conversion
// warnings, the temporary folder, the language and the update check.
class TOptionsForm : public TUIBaseForm {
    Q_OBJECT
  public:
    enum TOutcome {
        ooCancelled,
        ooSaved,
        ooLanguageChanged, // saved; the new language needs a restart
        ooUpdateChosen,    // saved; an update is to be downloaded
    };

    TOptionsForm(QWidget* parent, TOptionsHooks hooks);

    // Shows the dialog with the settings; they are written back unless it is cancelled.
    static TOutcome ConfigureOptions(QWidget* parent, TOptionsHooks hooks);

    void LoadSettings();
    void SaveSettings();
    TOutcome Outcome() const { return FOutcome; }

    QRadioButton* OverwriteRadioButton;
    QRadioButton* SkipRadioButton;
    QRadioButton* AppendNumberRadioButton;
    QCheckBox* KeepStructureCheckBox;
    QLineEdit* NamePatternEdit;
    QLabel* NamePatternPreviewLabel;
    QCheckBox* VerifyOutputsCheckBox;
    QCheckBox* DeleteSourceCheckBox;
    QCheckBox* PreChecksCheckBox;
    QCheckBox* LoudnessCheckBox;
    QSpinBox* JobsSpinBox; // 0: one file per processor core
    QLineEdit* TempPathEdit;
    QPushButton* BrowseButton;
    QLabel* LanguageLabel;
    QPushButton* ChangeLanguageButton;
    QPushButton* UpdatesButton;
    QLabel* VersionLabel;

  public Q_SLOTS:
    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Shows the name the pattern gives for made-up tags, or why it cannot be used;
    // false for the latter.
    bool ShowNamePreview();
    void FitHeight();
    void FitHeightLater();
    void Browse();
    void ChangeLanguage();
    void CheckForUpdates();
    void Finish(TOutcome outcome);

    TOptionsHooks FHooks;
    TOutcome FOutcome = ooCancelled;
};

// The language file whose name the options dialog shows: setting ActiveLanguage, or the
// native file when that file does not exist.
std::string ShownLanguageFile();

// The language picker: every language file found, listed by its language name.
class TLanguageSelectForm : public TUIBaseForm {
    Q_OBJECT
  public:
    explicit TLanguageSelectForm(QWidget* parent);

    // The chosen file's full path, or nothing.
    static std::optional<std::string> ChooseLanguage(QWidget* parent);
    std::optional<std::string> Chosen() const;

    QTreeWidget* LanguageList;
};

} // namespace zelvic::ui
