// The options, language, proxy and update check dialogs, and the update check and
// download as the windows run them.

#include "ui/OptionsForm.h"

#include "app/LanguageList.h"
#include "app/Sha256.h"
#include "support/HttpsTestServer.h"
#include "ui/ProxyForm.h"
#include "ui/QtText.h"
#include "ui/UiTestSupport.h"
#include "ui/UpdateCheckForm.h"
#include "ui/UpdateFlow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace zelvic::test {

namespace fs = std::filesystem;
using ui::MiscText;

// Drives the option dialogs through their own widgets and injected hooks, then reads back the
// settings registry, the recorded messages and the launcher calls to see what each action left
// behind. Many tests save with one dialog and then build a second one, so the values must pass
// through the registry and not through widget state. The update tests add a local HTTPS server, a
// fixed clock and a canned answer to the check dialog, so a run goes from question to request to
// download without a user. Settings and recorded messages carry over between steps of one test, so
// the order of the steps matters.
class OptionsTest : public UiTest {
  protected:
    TACRegistryUnit& Reg() { return ACGlobal().Reg(); }
};

// One form goes through a valid pattern, three refused ones and a valid one again, so the widget
// state carries over from step to step. The preview fills the fields with sample values:
// {track:02} pads track 1 to 01.
TEST_F(OptionsTest, OutputNameSettingsPreviewAndRefuseABadPattern) {
    ui::TOptionsForm form(nullptr, {});
    EXPECT_FALSE(form.KeepStructureCheckBox->isChecked()) << "off by default";
    EXPECT_EQ(form.NamePatternEdit->text(), "");
    EXPECT_EQ(form.NamePatternPreviewLabel->text(), "Example: Filename.mp3");
    form.NamePatternEdit->setText("{albumartist}/{album}/{track:02} - {title}");
    EXPECT_EQ(form.NamePatternPreviewLabel->text(), "Example: Artist/Album/01 - Title.mp3");

    // A pattern that cannot be used keeps the dialog open and says why.
    form.KeepStructureCheckBox->setChecked(true);
    // The parent folder step makes this pattern unusable. The label that showed the example now
    // carries the reason instead.
    form.NamePatternEdit->setText("{artist}/../{title}");
    EXPECT_TRUE(form.NamePatternPreviewLabel->text().startsWith("This pattern cannot be used: "))
        << form.NamePatternPreviewLabel->text().toStdString();
    // The reason wraps inside the dialog and clear of the help text under it.
    form.NamePatternEdit->setText("{artist}/{no_such_field_at_all_in_any_tag}/../{title}");
    // The geometry checks below need a real layout, which the label gets only once the form is
    // shown and the pending events have run.
    form.show();
    QApplication::processEvents();
    const QLabel* why = form.NamePatternPreviewLabel;
    const QLabel* help = form.findChild<QLabel*>("NamePatternFieldsLabel");
    ASSERT_NE(help, nullptr);
    // Guards the checks that follow: on one line the text must be wider than the label, otherwise
    // it would fit without wrapping and they would prove nothing.
    EXPECT_GT(why->fontMetrics().horizontalAdvance(why->text()), why->width()) << "long enough";
    EXPECT_LE(why->heightForWidth(why->width()), why->height()) << "the whole text fits";
    EXPECT_LE(why->geometry().bottom(), help->geometry().top());
    // Takes the label's right edge into the form's coordinates, so nested layouts do not matter,
    // and requires it to stay inside the dialog.
    EXPECT_LE(why->mapTo(&form, QPoint(why->width(), 0)).x(), form.width());
    // Typed while the dialog is open, a longer one still fits.
    form.NamePatternEdit->setText("{artist}/{no_such_field_at_all}/{neither_this_one}/{nor}/..");
    // The new text changes the height the label needs, and the layout answers through posted
    // events, so they must run before measuring again.
    QApplication::processEvents();
    EXPECT_LE(why->heightForWidth(why->width()), why->height());
    EXPECT_LE(why->geometry().bottom(), help->geometry().top());
    // With a refused pattern OK does not accept: the outcome still reads as cancelled and the
    // stored pattern stays empty.
    form.findChild<QPushButton*>("OKButton")->click();
    EXPECT_EQ(form.Outcome(), ui::TOptionsForm::ooCancelled);
    EXPECT_EQ(Reg().GetString("OutputNamePattern"), "");

    // The spaces around the pattern are dropped on saving. The check box ticked earlier is still
    // set on this form, which is why KeepFolderStructure is stored as true here.
    form.NamePatternEdit->setText(" {artist}/{title} ");
    form.findChild<QPushButton*>("OKButton")->click();
    EXPECT_EQ(form.Outcome(), ui::TOptionsForm::ooSaved);
    EXPECT_TRUE(Reg().GetBoolean("KeepFolderStructure"));
    EXPECT_EQ(Reg().GetString("OutputNamePattern"), "{artist}/{title}");
    ui::TOptionsForm again(nullptr, {});
    EXPECT_TRUE(again.KeepStructureCheckBox->isChecked());
    EXPECT_EQ(again.NamePatternEdit->text(), "{artist}/{title}");
}

// Starts from stored values that differ from the defaults, changes them through the widgets and
// compares the registry after OK, after an unchosen folder, after Cancel and after a failed write.
TEST_F(OptionsTest, OptionsDialogRoundTrip) {
    Reg().SetInteger("ConflictingFilename", 2);
    Reg().SetBoolean("DeleteSourceFiles", true);
    Reg().SetString("TempPath", "/old/tmp/");
    ui::TOptionsHooks hooks;
    QStringList browsedFrom;
    // Stands in for the folder picker and records the folder it is asked to start from, so the
    // test can see that the current setting is passed in.
    hooks.ChooseFolder = [&](QWidget*, const QString& initial) {
        browsedFrom << initial;
        return QStringLiteral("/new/tmp/");
    };
    ui::TOptionsForm form(nullptr, hooks);
    EXPECT_TRUE(form.AppendNumberRadioButton->isChecked());
    EXPECT_TRUE(form.DeleteSourceCheckBox->isChecked());
    EXPECT_TRUE(form.VerifyOutputsCheckBox->isChecked()) << "on by default";
    EXPECT_FALSE(form.PreChecksCheckBox->isChecked());
    EXPECT_FALSE(form.LoudnessCheckBox->isChecked()) << "off by default";
    EXPECT_EQ(form.JobsSpinBox->value(), 0);
    // The spin box shows a text in place of its lowest value: the number stays 0 while the user
    // reads the automatic setting with the core count filled in.
    EXPECT_EQ(form.JobsSpinBox->text(), MiscText(240, {CoreCount()})) << "0 reads as automatic";
    EXPECT_EQ(form.JobsSpinBox->maximum(), MaxJobs());
    EXPECT_TRUE(form.TempPathEdit->isReadOnly());
    EXPECT_EQ(form.LanguageLabel->text(), "English") << "no language file set: the native one";
    EXPECT_EQ(form.findChild<QPushButton*>("OKButton")->text(), "OK");
    EXPECT_FALSE(form.UpdatesButton->isEnabled()) << "no update check given";

    QTest::mouseClick(form.BrowseButton, Qt::LeftButton);
    EXPECT_EQ(form.TempPathEdit->text(), "/new/tmp/");
    EXPECT_EQ(browsedFrom, QStringList{"/old/tmp/"});
    form.OverwriteRadioButton->setChecked(true);
    // Unticked before verification is switched off, so the false stored for DeleteSourceFiles
    // comes from this step and not from the box being greyed out afterwards.
    form.DeleteSourceCheckBox->setChecked(false);
    form.VerifyOutputsCheckBox->setChecked(false);
    EXPECT_FALSE(form.DeleteSourceCheckBox->isEnabled()) << "sources go only for checked outputs";
    form.PreChecksCheckBox->setChecked(true);
    form.LoudnessCheckBox->setChecked(true);
    form.JobsSpinBox->setValue(3);
    form.findChild<QPushButton*>("OKButton")->click();
    EXPECT_EQ(form.Outcome(), ui::TOptionsForm::ooSaved);
    // The fallback of -1 tells a stored 0, which means overwrite, from a setting that was never
    // written.
    EXPECT_EQ(Reg().GetInteger("ConflictingFilename", -1), 0);
    EXPECT_FALSE(Reg().GetBoolean("DeleteSourceFiles"));
    EXPECT_FALSE(Reg().GetBoolean("VerifyOutputs"));
    EXPECT_TRUE(Reg().GetBoolean("PerformConversionPreChecks"));
    EXPECT_TRUE(Reg().GetBoolean("LoudnessGain"));
    EXPECT_EQ(Reg().GetInteger("Jobs", -1), 3);
    EXPECT_EQ(Reg().GetString("TempPath"), "/new/tmp/");
    EXPECT_FALSE(ACGlobal().NeedsRestart());

    // Unchosen, the temporary folder is shown as the run's own and stays unstored.
    Reg().SetString("TempPath", "");
    ui::TOptionsForm unchosen(nullptr, hooks);
    EXPECT_EQ(unchosen.TempPathEdit->text(), "");
    // The folder in use appears only as a placeholder. The edit's own text stays empty, so
    // pressing OK stores an empty path and does not pin the current folder.
    EXPECT_EQ(unchosen.TempPathEdit->placeholderText(), ui::ToQ(ACGlobal().GetTempPath()));
    unchosen.findChild<QPushButton*>("OKButton")->click();
    EXPECT_EQ(Reg().GetString("TempPath"), "");

    // Cancel writes nothing.
    ui::TOptionsForm again(nullptr, hooks);
    // Skip would be stored as 1 and the browse hook returns a folder, so a Cancel that saved
    // anything would show as a value other than the 0 saved earlier.
    again.SkipRadioButton->setChecked(true);
    QTest::mouseClick(again.BrowseButton, Qt::LeftButton);
    again.findChild<QPushButton*>("CancelButton")->click();
    EXPECT_EQ(again.Outcome(), ui::TOptionsForm::ooCancelled);
    EXPECT_EQ(Reg().GetInteger("ConflictingFilename", -1), 0);

    // Settings that cannot be written (a folder holds the file's name) are said at once.
    QStringList errors;
    hooks.Error = [&](QWidget*, const QString& text) { errors << text; };
    const fs::path file = Reg().SettingsFilename();
    // Any settings file has to go first, because a directory cannot be created where a regular
    // file stands. With the directory in place, writing the settings must fail.
    fs::remove(file);
    fs::create_directories(file);
    ui::TOptionsForm blocked(nullptr, hooks);
    blocked.JobsSpinBox->setValue(5);
    blocked.findChild<QPushButton*>("OKButton")->click();
    // Removes the empty directory before the assertions, so the path is free again even if one of
    // them ends the test early.
    fs::remove(file);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("The settings cannot be saved: ")) << errors[0].toStdString();
}

// Stored 0, 1 and 2 select overwrite, skip and append number. A stored 5 leaves all three buttons
// unchecked, and accepting the form then writes 1.
TEST_F(OptionsTest, ConflictChoiceOutsideTheThreeIsShownAsNoneAndSavedAsSkip) {
    for (int stored : {0, 1, 2, 5}) {
        Reg().SetInteger("ConflictingFilename", stored);
        ui::TOptionsForm form(nullptr, {});
        EXPECT_EQ(form.OverwriteRadioButton->isChecked(), stored == 0) << stored;
        EXPECT_EQ(form.SkipRadioButton->isChecked(), stored == 1) << stored;
        EXPECT_EQ(form.AppendNumberRadioButton->isChecked(), stored == 2) << stored;
        form.accept();
        // No choice never means overwriting.
        EXPECT_EQ(Reg().GetInteger("ConflictingFilename", -1), stored == 5 ? 1 : stored);
    }
}

TEST_F(OptionsTest, ChangingTheLanguageAsksForARestartEvenForTheSameOne) {
    const std::string german = std::string(ZELVIC_BIN_DIR) + "/Languages/deutsch.xml";
    for (int round = 0; round < 2; ++round) {
        // Cleared in each round, so the true expected at the end must come from that round's click
        // and not from the one before.
        ACGlobal().SetNeedsRestart(false);
        ui::TOptionsHooks hooks;
        hooks.ChooseLanguage = [&](QWidget*) { return std::optional<std::string>(german); };
        ui::TOptionsForm form(nullptr, hooks);
        // The second round starts with German active already.
        EXPECT_EQ(form.LanguageLabel->text(), round == 0 ? "English" : "Deutsch");
        // Shown first, because a form that was never shown is not visible either and the check for
        // closing would pass without meaning.
        form.show();
        QTest::mouseClick(form.ChangeLanguageButton, Qt::LeftButton);
        EXPECT_FALSE(form.isVisible()) << "the dialog closes";
        EXPECT_EQ(form.Outcome(), ui::TOptionsForm::ooLanguageChanged);
        EXPECT_EQ(Reg().GetString("ActiveLanguage"), german);
        EXPECT_TRUE(ACGlobal().NeedsRestart());
    }
    // A picker closed without a choice changes nothing.
    ACGlobal().SetNeedsRestart(false);
    ui::TOptionsHooks none;
    // An empty optional is how the hook reports that nothing was picked. The outcome stays
    // cancelled and no restart is asked for.
    none.ChooseLanguage = [](QWidget*) { return std::optional<std::string>(); };
    ui::TOptionsForm form(nullptr, none);
    QTest::mouseClick(form.ChangeLanguageButton, Qt::LeftButton);
    EXPECT_EQ(form.Outcome(), ui::TOptionsForm::ooCancelled);
    EXPECT_FALSE(ACGlobal().NeedsRestart());
}

TEST_F(OptionsTest, AnUpdateChosenInTheCheckClosesTheDialog) {
    for (bool chosen : {false, true}) {
        int checks = 0;
        ui::TOptionsHooks hooks;
        // The hook's result decides what happens to the dialog: true closes it with
        // ooUpdateChosen, false leaves it open with the outcome still at cancelled.
        hooks.CheckForUpdates = [&](QWidget*) {
            ++checks;
            return chosen;
        };
        ui::TOptionsForm form(nullptr, hooks);
        form.show();
        QTest::mouseClick(form.UpdatesButton, Qt::LeftButton);
        EXPECT_EQ(checks, 1);
        EXPECT_EQ(form.isVisible(), !chosen);
        EXPECT_EQ(form.Outcome(),
                  chosen ? ui::TOptionsForm::ooUpdateChosen : ui::TOptionsForm::ooCancelled);
    }
}

TEST_F(OptionsTest, LanguageFilesAreListedByTheirLanguageNames) {
    const fs::path folder = dir / "Languages";
    fs::create_directories(folder);
    // The listed name comes from the language element, so this file appears as Français and not
    // under its name element, F.
    WriteFile(folder / "fr.xml", "<?xml version=\"1.0\"?><language><metadata><name>F</name>"
                                 "<author>A</author><language>Fran&#231;ais</language>"
                                 "</metadata></language>");
    // Neither this index file nor the text file may be listed. The broken XML is still listed,
    // under its file name, since no language name can be read from it.
    WriteFile(folder / "fr_trindex.xml", "<language/>");
    WriteFile(folder / "broken.xml", "<language><metadata>");
    WriteFile(folder / "notes.txt", "x");
    std::vector<std::pair<std::string, std::string>> found;
    for (const TLanguageFile& f : FindLanguageFiles(folder.string()))
        found.emplace_back(fs::path(f.Path).filename().string(), f.Name);
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{{"broken.xml", "broken.xml"},
                                                                       {"fr.xml", "Français"}}));

    // The program's own folder: English preselected while no language is set.
    ui::TLanguageSelectForm form(nullptr);
    QStringList names;
    for (int i = 0; i < form.LanguageList->topLevelItemCount(); ++i)
        names << form.LanguageList->topLevelItem(i)->text(0);
    EXPECT_EQ(names, (QStringList{"Deutsch", "English"}));
    // Checked before the optional is dereferenced below. The preselected entry must lead to a real
    // file, the native one.
    ASSERT_TRUE(form.Chosen());
    EXPECT_EQ(fs::path(*form.Chosen()).filename(), "native.xml");
}

// The password has to survive from one form to the next and reach the update services within the
// run, while the settings file on disk must not contain it.
TEST_F(OptionsTest, ProxyRoundTripKeepsThePasswordOutOfTheOptionsFile) {
    {
        // A first run.
        ui::TProxyForm form(nullptr);
        EXPECT_EQ(form.PortSpinEdit->value(), 80);
        EXPECT_TRUE(form.AddressEdit->text().isEmpty());
        EXPECT_TRUE(form.UsernameEdit->text().isEmpty());
        EXPECT_TRUE(form.PasswordEdit->text().isEmpty());
        EXPECT_EQ(form.PasswordEdit->echoMode(), QLineEdit::Password);
        // Asks isHidden and not isVisible because the form is never shown, and a child of an
        // unshown window counts as invisible whatever its own state is.
        EXPECT_FALSE(form.SessionPasswordLabel->isHidden()) << "no keyring in the tests";
        QTest::keyClicks(form.AddressEdit, "proxy.example");
        QTest::keyClicks(form.UsernameEdit, "me");
        QTest::keyClicks(form.PasswordEdit, "s3cret-Pw");
        form.PortSpinEdit->setValue(3128);
        form.SaveSettings();
    }
    ui::TProxyForm again(nullptr);
    EXPECT_EQ(again.AddressEdit->text(), "proxy.example");
    EXPECT_EQ(again.UsernameEdit->text(), "me");
    EXPECT_EQ(again.PasswordEdit->text(), "s3cret-Pw");
    EXPECT_EQ(again.PortSpinEdit->value(), 3128);
    EXPECT_EQ(ui::TUpdateServices(dialogs).Http().ProxyPassword, "s3cret-Pw");

    // Writes the registry to disk so the file itself can be searched. Finding the address first
    // proves that the proxy settings were written, which gives the missing password its meaning.
    ASSERT_TRUE(Reg().SaveSettings());
    const std::string saved = ReadFile(Reg().SettingsFilename());
    EXPECT_NE(saved.find("proxy.example"), std::string::npos);
    EXPECT_EQ(saved.find("s3cret"), std::string::npos);
}

// The interval list is usable only while skipping is selected. The stored 7 days preselect one
// week, and index 1 stands for 30 days.
TEST_F(OptionsTest, UpdateCheckDialogChoices) {
    Reg().SetInteger("UpdateCheckInterval", 7);
    int proxyOpened = 0;
    ui::TUpdateCheckForm form(nullptr, [&](QWidget*) { ++proxyOpened; });
    EXPECT_TRUE(form.ProceedRadioButton->isChecked());
    EXPECT_EQ(form.AskAgainComboBox->currentText(), "One week");
    EXPECT_FALSE(form.AskAgainComboBox->isEnabled());
    form.SkipRadioButton->setChecked(true);
    EXPECT_TRUE(form.AskAgainComboBox->isEnabled());
    form.AskAgainComboBox->setCurrentIndex(1);
    EXPECT_EQ(form.Choice().Kind, ui::TUpdateCheckChoice::ucSkip);
    EXPECT_EQ(form.Choice().IntervalDays, 30);
    form.DisableRadioButton->setChecked(true);
    EXPECT_EQ(form.Choice().Kind, ui::TUpdateCheckChoice::ucDisable);
    QTest::mouseClick(form.OptionsButton, Qt::LeftButton);
    EXPECT_EQ(proxyOpened, 1);
}

// The check and the download with the dialog answered by the test.
class UpdateFlowTest : public OptionsTest {
  protected:
    // One server serves the whole suite, so files under its root stay there from test to test. A
    // test that needs a certain reply has to write it itself.
    static void SetUpTestSuite() { server = new THttpsTestServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server->Running()) << server->Problem();
        // Sends the update check to the local server, whose certificate is accepted through the CA
        // file set next.
        Reg().SetString("WebHost", server->Host());
        services.CAFile = server->CAFile();
        services.Now = [] { return kNow; };
        services.AskChoice = [this](QWidget*) {
            ++asked;
            return choice;
        };
        // Records the command line and reports success without starting a program, so a test can
        // inspect what would have been opened.
        ACGlobal().SetLauncher([this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        });
    }
    // Puts the body where the update check's request finds it, replacing an earlier reply. Call it
    // before the check it is meant for.
    void Reply(const std::string& body) {
        fs::create_directories(server->Root() / "zelvic-audio-converter");
        WriteFile(server->Root() / "zelvic-audio-converter" / "application_check_updates.php",
                  body);
    }

    static constexpr double kNow = 46000.75; // its nearest day is 46001
    static THttpsTestServer* server;
    ui::TUpdateServices services{dialogs};
    // Left as it is, this answer lets the check go on to the server. Tests set another choice, or
    // none for Cancel, to stop before the request.
    std::optional<ui::TUpdateCheckChoice> choice = ui::TUpdateCheckChoice{};
    int asked = 0;
    std::vector<std::vector<std::string>> launched;
};

THttpsTestServer* UpdateFlowTest::server = nullptr;

TEST_F(UpdateFlowTest, ChoicesWithoutARequestMoveTheNextCheck) {
    // A reply stands ready although none should be fetched: a request made by mistake would show
    // it as a message and fail the check on Infos at the end.
    Reply("No updates found.");
    struct Case {
        std::optional<ui::TUpdateCheckChoice> choice;
        bool autoCheck;
        int interval;
    };
    using C = ui::TUpdateCheckChoice;
    for (const Case& c : {
             Case{C{C::ucSkip, 7}, true, 7}, Case{C{C::ucDisable, 30}, false, 30},
             Case{std::nullopt, true, 30}, // Cancel keeps the interval
         }) {
        // Both settings are reset for every case, since the case before may have switched the
        // check off or stored another interval.
        Reg().SetBoolean("AutoCheckForUpdates", true);
        Reg().SetInteger("UpdateCheckInterval", 30);
        choice = c.choice;
        EXPECT_FALSE(ui::CheckForUpdates(nullptr, services));
        EXPECT_EQ(Reg().GetBoolean("AutoCheckForUpdates"), c.autoCheck);
        EXPECT_EQ(Reg().GetInteger("UpdateCheckInterval", -1), c.interval);
        // The next check counts from the rounded day: skipping for 7 days gives 46008, while
        // disabling and Cancel both give 46031 from the 30 day interval.
        EXPECT_EQ(Reg().GetInteger("NextUpdateCheck", -1), 46001 + c.interval);
    }
    EXPECT_TRUE(dialogs.Infos.empty()) << "no request was made";
    EXPECT_TRUE(dialogs.Errors.empty());
}

TEST_F(UpdateFlowTest, NoUpdateIsShownAsTheServiceSaysIt) {
    // The lower case, the leading spaces and the line ending are deliberate: the reply must still
    // count as no update, and it is shown trimmed but otherwise unchanged.
    Reply("  no updates found.\r\n");
    EXPECT_FALSE(ui::CheckForUpdates(nullptr, services));
    ASSERT_EQ(dialogs.Infos.size(), 1u);
    EXPECT_EQ(dialogs.Infos[0], "no updates found.");
    EXPECT_EQ(Reg().GetInteger("NextUpdateCheck", -1), 46031);
}

TEST_F(UpdateFlowTest, AServerThatNeverAnswersTimesOutWhileTheWindowGoesOn) {
    TSilentServer silent;
    // Replaces the host chosen in SetUp, so the request goes to the server that stays silent and
    // only the 300 ms limit can end it.
    Reg().SetString("WebHost", silent.Host());
    services.TimeoutMs = 300;
    int ticks = 0;
    QTimer timer;
    // A 10 ms timer fires only if events are processed, so a single tick during the call shows
    // that waiting does not block the window.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    EXPECT_FALSE(ui::CheckForUpdates(nullptr, services));
    EXPECT_GT(ticks, 0) << "the event loop ran while waiting";
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_TRUE(dialogs.Errors[0].startsWith(MiscText(46))) << dialogs.Errors[0].toStdString();
    EXPECT_TRUE(dialogs.Errors[0].contains("did not answer in time"));
}

TEST_F(UpdateFlowTest, AVerifiedUpdateIsOpenedAndAWrongOneIsRefused) {
    const std::string payload(200000, 'p');
    TSha256 hash;
    hash.Update(payload.data(), payload.size());
    const std::string sha = hash.HexDigest();
    WriteFile(server->Root() / "zelvic_2.0_amd64.deb", payload);
    const fs::path temp = ACGlobal().GetTempPath();
    // The wrong hash goes first because launched is not cleared between rounds: it must still be
    // empty after the refusal and hold exactly one entry after the good download.
    for (bool right : {false, true}) {
        SCOPED_TRACE(right ? "right SHA-256" : "wrong SHA-256");
        dialogs.Errors.clear();
        dialogs.Infos.clear();
        // The reply carries the text for the user, then the download and sha256 lines. The wrong
        // hash has the full 64 hex digits, so it is refused for not matching the payload and not
        // for its form.
        Reply("Version 2.0 is out.\ndownload: " + server->Url("/zelvic_2.0_amd64.deb") +
              "\nsha256: " + (right ? sha : std::string(64, 'e')) + "\n");
        const auto update = ui::CheckForUpdates(nullptr, services);
        ASSERT_TRUE(update);
        // Unlike errors and infos, the questions are not cleared between rounds, so the count
        // grows from 1 to 2 and the last entry belongs to this round.
        ASSERT_EQ(dialogs.Questions.size(), right ? 2u : 1u);
        // The download and sha256 lines do not reach the user: the question follows directly after
        // the message and a blank line.
        EXPECT_TRUE(dialogs.Questions.back().startsWith("Version 2.0 is out.\n\n" + MiscText(47)));

        // A wrong hash surfaces only here, after the user has agreed: the download returns false,
        // asks for no restart, launches nothing and leaves the temporary folder empty.
        EXPECT_EQ(ui::DoDownloadUpdate(nullptr, *update, services), right);
        EXPECT_EQ(ACGlobal().NeedsRestart(), right);
        if (!right) {
            ASSERT_EQ(dialogs.Errors.size(), 1u);
            EXPECT_TRUE(dialogs.Errors[0].contains("SHA-256 does not match"));
            EXPECT_TRUE(launched.empty());
            EXPECT_TRUE(fs::is_empty(temp)) << "nothing of it stays";
            continue;
        }
        ASSERT_EQ(launched.size(), 1u);
        ASSERT_EQ(launched[0].size(), 2u);
        EXPECT_EQ(launched[0][0], "xdg-open") << "opened by the desktop, never run";
        EXPECT_EQ(ReadFile(launched[0][1]), payload);
        // The file sits in a folder of its own directly under temp.parent_path(). For a path
        // ending in a separator, parent_path removes only that separator.
        EXPECT_EQ(fs::path(launched[0][1]).parent_path().parent_path(), temp.parent_path());
        ASSERT_EQ(dialogs.Infos.size(), 1u);
        EXPECT_TRUE(dialogs.Infos[0].contains(ui::ToQ(launched[0][1])));
    }
}

TEST_F(UpdateFlowTest, TheScheduledCheckRunsOnlyWhenDue) {
    // Answers every check with Cancel, so asked counts the dialogs and no request follows.
    choice = std::nullopt;
    QWidget window;
    // The first start: the check lies 30 days ahead.
    services.Now = NowAsDayNumber;
    ui::ScheduledUpdateCheck(&window, services);
    EXPECT_EQ(asked, 0);
    services.Now = [] { return kNow; };
    // Day 46000 has been reached at the fixed time of 46000.75, so the check is due and the dialog
    // is asked for once.
    Reg().SetInteger("NextUpdateCheck", 46000);
    ui::ScheduledUpdateCheck(&window, services);
    EXPECT_EQ(asked, 1);
    // The cancelled check has moved the next date ahead, so it is set back into the past. That
    // leaves the switched off automatic check as the only reason not to ask.
    Reg().SetInteger("NextUpdateCheck", 40000);
    Reg().SetBoolean("AutoCheckForUpdates", false);
    ui::ScheduledUpdateCheck(&window, services);
    EXPECT_EQ(asked, 1);
}

} // namespace zelvic::test
