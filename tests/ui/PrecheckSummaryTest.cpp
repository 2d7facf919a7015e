// The windows that frame a run: the checks before it and the summary after it.

#include "ui/EncoderSettingsForm.h"
#include "ui/PrecheckForm.h"
#include "ui/QtText.h"
#include "ui/TranscodeSummaryForm.h"
#include "ui/UiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

namespace zelvic::test {

namespace fs = std::filesystem;
using ui::FromQ;
using ui::MiscText;

namespace {

using RunFrame = UiTest;

// The tests that call this create none of the paths they pass in. The scripted bit rate comes from
// a callback, and the format named in the expected texts goes with the extension, so
// "/m/broken.m4a" counts as "AAC Audio File".
TToolFileList ListOf(const std::vector<std::string>& files) {
    TToolFileList list;
    for (const auto& f : files)
        list.AddFile(f, -1, false);
    return list;
}

// The program's own windows where the run needs them; the rest answers as scripted.
class TRealRunWindows : public TFakeDialogs {
  public:
    bool RunPreChecks(QWidget* parent, TToolFileList& list,
                      std::vector<TPreConvertItem>& skipped) override {
        return Real.RunPreChecks(parent, list, skipped);
    }
    // The fake's version runs first, so the rows are already recorded in SummaryRows when the real
    // window opens and waits for its answer.
    void ShowSummary(QWidget* parent, const ui::TRunSummary& summary) override {
        TFakeDialogs::ShowSummary(parent, summary);
        Real.ShowSummary(parent, summary);
    }
    bool ShowEncoderOptions(QWidget* parent, TEncoderMode mode,
                            TEncoderSettings& settings) override {
        return Real.ShowEncoderOptions(parent, mode, settings);
    }
    ui::TQtMainFormDialogs Real;
};

} // namespace

// The encoder dialog, the pre-check and the summary around a real run: the settings
// chosen reach the encoder's command line, the skipped file is left out with its reason.
TEST_F(RunFrame, DialogsFrameARealRun) {
    const fs::path src = dir / "music", out = dir / "out";
    fs::create_directories(src);
    // This is the file the pre-check has to catch: 128 kbit/s going into a 320 kbit/s MP3. The
    // wave file beside it gives the run something to convert.
    MakeLameMp3(src / "low.mp3", 1); // 128 kbit/s
    MakeWave(src / "b.wav", 1);
    ACGlobal().Reg().SetBoolean("PerformConversionPreChecks", true);
    TRealRunWindows windows;
    // Available is what the fake returns from CanAnalyse, CanShowProperties, CanShowOptions and
    // CanShowEncoderOptions. It starts out false, so the encoder dialog would be reported as
    // missing without this line.
    windows.Available = true;
    ui::TQRTMainForm w(windows);
    w.show();
    {
        // The spy has to exist before AddSources is called, or a signal sent during that call
        // would be missed. For the same reason the count is looked at before waiting: wait() only
        // notices signals that come after it starts.
        QSignalSpy done(&w, &ui::TQRTMainForm::AddingFinished);
        w.AddSources({{src.string(), TAddSource::akFolderTree}});
        ASSERT_TRUE(done.count() > 0 || done.wait(60000));
    }
    w.OutputFormatComboBox->setCurrentIndex(ListIndexOfEncoderMode(emToMP3));
    w.SaveToFolderEdit->setText(QString::fromStdString(out.string()));

    // Answers each window as it comes up.
    std::vector<std::string> seen;
    // The windows open inside the trigger() calls below and block them, so they can only be
    // answered from within their own event loop. The timer keeps firing there, every 20 ms, and
    // does nothing while no modal window is up.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* mp3 = qobject_cast<ui::TMP3SettingsForm*>(modal)) {
            seen.push_back("mp3");
            mp3->CBRRadioButton->setChecked(true);
            // Entry 5 of the preset list has to be 320 kbit/s: the "320" in the description, the
            // pre-check reason and the command line below all depend on it.
            mp3->CBRPresetComboBox->setCurrentIndex(5);
            mp3->accept();
        } else if (auto* check = qobject_cast<ui::TPrecheckForm*>(modal)) {
            seen.push_back("precheck");
            // Only low.mp3 is listed, because the wave file is not a lossy source.
            EXPECT_EQ(check->WarningList->rowCount(), 1);
            check->SkipRadioButton->setChecked(true);
            check->accept();
        } else if (auto* summary = qobject_cast<ui::TTranscodeSummaryForm*>(modal)) {
            seen.push_back("summary");
            // One row is for the converted b.wav and one for the skipped low.mp3.
            EXPECT_EQ(summary->ResultList->topLevelItemCount(), 2);
            summary->accept();
        }
    });
    answer.start(20);
    // trigger() comes back only after the timer has accepted the dialog, so the settings can be
    // checked on the next line.
    w.MP3SettingsAction->trigger();
    EXPECT_EQ(w.Settings().MP3.EncodeInCBR, true);
    EXPECT_EQ(w.DescriptionLabel->text().toStdString(), Description(w.Settings(), emToMP3));
    EXPECT_TRUE(w.DescriptionLabel->text().contains("320"));
    // The whole run happens inside this call, from the pre-check question to the closing of the
    // summary. The timer must therefore still be running here and may stop only afterwards.
    w.ConvertAction->trigger();
    answer.stop();

    // The exact list also proves that no window came up twice and that they came in this order.
    EXPECT_EQ(seen, (std::vector<std::string>{"mp3", "precheck", "summary"}));
    EXPECT_TRUE(fs::exists(out / "b.mp3"));
    EXPECT_FALSE(fs::exists(out / "low.mp3")) << "skipped";
    // A converted file is listed by its output path, a skipped one by its source path, and skipped
    // rows follow the converted ones. The skip reason is text 42, a space, and the pre-check's own
    // warning with both rates, 128 and 320.
    const std::vector<ui::TSummaryRow> rows = {
        {(out / "b.mp3").string(), FromQ(MiscText(44)), ui::srkPlain},
        {(src / "low.mp3").string(), FromQ(MiscText(42)) + " " + FromQ(MiscText(36, {128, 320})),
         ui::srkSkipped}};
    EXPECT_EQ(windows.SummaryRows, rows);
    // All the files in the log folder are joined, so the check does not depend on which of them
    // holds the command line.
    std::string logs;
    for (const auto& e : fs::directory_iterator(ACGlobal().GetLogsFolder()))
        logs += ReadFile(e.path());
    EXPECT_NE(logs.find("-h -b 320"), std::string::npos) << logs;
}

TEST_F(RunFrame, PreChecksWarnOnlyWhereQualityCannotImprove) {
    const std::map<std::string, int> rows = {
        {"/m/low.mp3", 128}, {"/m/high.ogg", 320}, {"/m/song.flac", 900}, {"/m/broken.m4a", 0}};
    // Two kinds of unknown rate are covered: -1 for a file without an entry, such as notrow.wma,
    // and 0 for broken.m4a, which has an entry but no usable rate.
    const auto bitrateOf = [&](const std::string& f) {
        const auto it = rows.find(f);
        return it == rows.end() ? -1 : it->second;
    };
    // The order matters, since the warnings are compared by position and are expected in list
    // order. track.xyz stands for an unknown format and must not warn in any case.
    const std::vector<std::string> files = {"/m/low.mp3",    "/m/high.ogg",   "/m/song.flac",
                                            "/m/notrow.wma", "/m/broken.m4a", "/m/track.xyz"};
    struct Case {
        const char* Name;
        TEncoderMode Mode;
        const char* Format;
        int Bitrate;
        std::vector<TPreConvertItem> Items;
    };
    // At 320, low.mp3 warns because 128 is lower, while high.ogg at exactly 320 does not. For Wave
    // the rate plays no part: the four lossy files warn, even those with rates of -1 and 0, and
    // song.flac does not. At 96 each known rate is already higher, so nothing is expected.
    const Case cases[] = {
        {"MP3 at 320 kbit/s: only the lower bit rate warns; unknown rates do not guess",
         emToMP3,
         "MP3",
         320,
         {{"/m/low.mp3", FromQ(MiscText(36, {128, 320}))}}},
        {"into a lossless format every lossy source warns",
         emToWAVE,
         "Wave",
         1411,
         {{"/m/low.mp3", FromQ(MiscText(35, {"MPEG Audio", "Wave"}))},
          {"/m/high.ogg", FromQ(MiscText(35, {"Vorbis", "Wave"}))},
          {"/m/notrow.wma", FromQ(MiscText(35, {"Windows Media Audio", "Wave"}))},
          {"/m/broken.m4a", FromQ(MiscText(35, {"AAC Audio File", "Wave"}))}}},
        {"a low output rate warns nobody", emToOgg, "Ogg Vorbis", 96, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ui::TPreCheckInput in{c.Mode, c.Format, c.Bitrate, bitrateOf};
        const auto items = ui::FindPreConvertItems(ListOf(files), in);
        // The sizes must agree before the loop reads both lists by the same index.
        ASSERT_EQ(items.size(), c.Items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].Filename, c.Items[i].Filename);
            EXPECT_EQ(items[i].Reason, c.Items[i].Reason);
        }
    }

    // What each answer does to the run.
    const ui::TPreCheckInput wave{emToWAVE, "Wave", 1411, bitrateOf};
    // Skip and convert anyway both start the run, but only skip changes the list. An undefined
    // answer has to behave like an abort.
    for (const auto answer : {ui::pcrSkip, ui::pcrConvertAnyway, ui::pcrAbort, ui::pcrUndefined}) {
        SCOPED_TRACE(answer);
        // A fresh list is needed for each answer, because skipping sets the Skipped flag on its
        // items.
        TToolFileList list = ListOf({"/m/low.mp3", "/m/song.flac"});
        std::vector<TPreConvertItem> skipped;
        int asked = 0;
        const bool start = ui::RunPreCheckPass(list, skipped, wave, [&](const auto& items) {
            ++asked;
            EXPECT_EQ(items.size(), 1u);
            return answer;
        });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(start, answer == ui::pcrSkip || answer == ui::pcrConvertAnyway);
        EXPECT_EQ(list.Item(0).Skipped, answer == ui::pcrSkip);
        EXPECT_FALSE(list.Item(1).Skipped);
        if (answer == ui::pcrSkip) {
            ASSERT_EQ(skipped.size(), 1u);
            // The stored reason is the warning with text 42 put in front, the same form the
            // summary shows.
            EXPECT_EQ(skipped[0].Reason,
                      FromQ(MiscText(42)) + " " + FromQ(MiscText(35, {"MPEG Audio", "Wave"})));
        } else {
            EXPECT_TRUE(skipped.empty());
        }
    }
    // Nothing to warn about: no question.
    TToolFileList flac = ListOf({"/m/song.flac"});
    std::vector<TPreConvertItem> skipped;
    // The callback answers with an abort, so an unwanted question would fail twice: through
    // ADD_FAILURE and through the false result.
    EXPECT_TRUE(ui::RunPreCheckPass(flac, skipped, wave, [](const auto&) {
        ADD_FAILURE() << "asked";
        return ui::pcrAbort;
    }));
}

// PrecheckOption holds 0 for skip and 1 for convert anyway. The tests read it with a default of
// -1, so a value that was never stored cannot pass for a skip.
TEST_F(RunFrame, PrecheckDialogRemembersTheChoice) {
    const std::vector<TPreConvertItem> items = {{"/m/a.mp3", "one"}, {"/m/b.mp3", "two"}};
    {
        // The first form is destroyed before the second is built, so the choice can reach the
        // second one only through the stored setting.
        ui::TPrecheckForm form(nullptr, items);
        EXPECT_EQ(form.WarningList->rowCount(), 2);
        EXPECT_TRUE(form.SkipRadioButton->isChecked());
        form.ConvertAnywayRadioButton->setChecked(true);
        form.accept();
        EXPECT_EQ(form.Result(), ui::pcrConvertAnyway);
        EXPECT_EQ(ACGlobal().Reg().GetInteger("PrecheckOption", -1), 1);
    }
    {
        ui::TPrecheckForm form(nullptr, items);
        EXPECT_TRUE(form.ConvertAnywayRadioButton->isChecked()) << "the last choice";
        // Skip is marked before the reject to show that an abort ignores the marked button: the
        // result is pcrAbort and the stored 1 stays. Accepting the same form afterwards does take
        // the mark and stores 0.
        form.SkipRadioButton->setChecked(true);
        form.reject();
        EXPECT_EQ(form.Result(), ui::pcrAbort);
        EXPECT_EQ(ACGlobal().Reg().GetInteger("PrecheckOption", -1), 1) << "abort stores nothing";
        form.accept();
        EXPECT_EQ(form.Result(), ui::pcrSkip);
        EXPECT_EQ(ACGlobal().Reg().GetInteger("PrecheckOption", -1), 0);
    }
}

TEST_F(RunFrame, SummaryRowsTitleAndDetails) {
    TToolFileList list;
    list.AddFileEx("/in/a.mp3", "/out/a.mp3", "", -1, true, true, false);
    list.AddFileEx("/in/b.mp3", "/out/b.mp3", "", -1, true, true, false);
    list.AddFileEx("/in/c.mp3", "/out/c.mp3", "", -1, true, true, false);
    // The upper case path must still find b.mp3, and c.mp3 must count as converted although it has
    // an entry, because its text is empty.
    const TEncoderErrorList errors = {{"/IN/B.MP3", "encoder failed"}, {"/in/c.mp3", ""}};
    const std::vector<TPreConvertItem> skipped = {{"/in/d.mp3", "Skipped: exists"}};
    // b's output was not analysable: c's result is still c's.
    const std::vector<ui::TAnalyseResult> analysed = {{"/out/a.mp3", 0}, {"/out/c.mp3", 1}};
    const std::vector<ui::TAnalyseResult> clean = {{"/out/a.mp3", 0}};
    const TEncoderErrorList notHeld = {{"/in/a.mp3", "Rating, 1 picture"}};
    const std::string ok = FromQ(MiscText(44)), bad = FromQ(MiscText(43));
    const TToolFileList none;
    const std::vector<TPreConvertItem> skippedForReasons = {{"/in/d.mp3", "Skipped: exists"},
                                                            {"/in/e.mp3", "Skipped: same name"}};
    // A cancelled run that kept a and did not finish b.
    TToolFileList cancelled;
    // Of the three flags only the first differs between the two files. It is true for the finished
    // a and false for b, which is then listed by its source path as a skipped row.
    cancelled.AddFileEx("/in/a.mp3", "/out/a.mp3", "", -1, true, true, false);
    cancelled.AddFileEx("/in/b.mp3", "/out/b.mp3", "", -1, false, true, false);
    using R = ui::TSummaryRow;
    // Empty Rows means that the rows are not compared and only the title is, not that no rows are
    // expected.
    struct Case {
        const char* Name;
        ui::TRunSummary Summary;
        std::vector<R> Rows;
        QString Title;
    };
    // Each summary holds pointers to the lists above, so those must live as long as the cases and
    // the windows built from them. When analysis results are given they replace the encoder
    // errors: b.mp3 is plain in the second case although errors names it. The clean title counts
    // the 3 files of the list, not the single result. One shared skip reason appears in the title,
    // differing reasons get text 267, and the cancelled title counts the 1 file that was kept.
    const Case cases[] = {
        {"errors: by source, case ignored; an empty error text is no failure",
         {"/out/", &list, &errors, &skipped, "MP3", nullptr},
         {{"/out/a.mp3", ok, ui::srkPlain},
          {"/in/b.mp3", "encoder failed", ui::srkProblem},
          {"/out/c.mp3", ok, ui::srkPlain},
          {"/in/d.mp3", "Skipped: exists", ui::srkSkipped}},
         MiscText(37)},
        {"analysis results by output name",
         {"/out/", &list, &errors, nullptr, "MP3", &analysed},
         {{"/out/a.mp3", ok, ui::srkPlain},
          {"/out/b.mp3", ok, ui::srkPlain},
          {"/out/c.mp3", bad, ui::srkProblem}},
         MiscText(37)},
        {"a clean analysis", {"", &list, nullptr, nullptr, "MP3", &clean}, {}, MiscText(34, {3})},
        {"everything skipped",
         {"/out/", &none, nullptr, &skipped, "MP3", nullptr},
         {{"/in/d.mp3", "Skipped: exists", ui::srkSkipped}},
         MiscText(266, {"Skipped: exists"})},
        {"everything skipped, for different reasons",
         {"/out/", &none, nullptr, &skippedForReasons, "MP3", nullptr},
         {},
         MiscText(267)},
        {"a cancelled run names what it kept",
         {"/out/", &cancelled, nullptr, nullptr, "MP3", nullptr, nullptr, true},
         {{"/out/a.mp3", ok, ui::srkPlain}, {"/in/b.mp3", FromQ(MiscText(264)), ui::srkSkipped}},
         MiscText(265, {1})},
        {"what the new format could not take is named on the converted row",
         {"/out/", &list, &errors, nullptr, "MP3", nullptr, &notHeld},
         {{"/out/a.mp3", FromQ(MiscText(216, {"Rating, 1 picture"})), ui::srkPlain},
          {"/in/b.mp3", "encoder failed", ui::srkProblem},
          {"/out/c.mp3", ok, ui::srkPlain}},
         MiscText(37)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.Rows.empty()) {
            EXPECT_EQ(ui::SummaryRows(c.Summary), c.Rows);
        }
        EXPECT_EQ(ui::SummaryTitle(c.Summary), c.Title);
    }

    // The window: a problem opens the details; without one they wait behind the link.
    std::vector<std::string> opened, shown;
    const auto open = [&](const std::string& f) { opened.push_back(f); };
    const auto props = [&](const std::string& f) { shown.push_back(f); };
    // cases[0] gives four rows: a, b with its error, c, and the skipped d. Rows 1 and 3 below are
    // b and d.
    ui::TTranscodeSummaryForm failed(nullptr, cases[0].Summary, open, props);
    EXPECT_EQ(failed.TitleLabel->text(), MiscText(37));
    // The window is never shown, so isVisible() would be false for all its widgets. isHidden()
    // tells which of them were hidden on purpose.
    EXPECT_FALSE(failed.ResultList->isHidden());
    EXPECT_TRUE(failed.ShowDetailsLink->isHidden());
    ASSERT_EQ(failed.ResultList->topLevelItemCount(), 4);
    EXPECT_TRUE(failed.ResultList->topLevelItem(1)->font(0).bold());
    EXPECT_TRUE(failed.ResultList->topLevelItem(3)->font(0).italic());
    // The action follows the selection: it is off until a row is selected.
    EXPECT_FALSE(failed.PropertiesAction->isEnabled());
    failed.ResultList->topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(failed.PropertiesAction->isEnabled());
    failed.PropertiesAction->trigger();
    // The failed row hands over its source path, as it has no output to look at.
    EXPECT_EQ(shown, std::vector<std::string>{"/in/b.mp3"});
    failed.OpenFolderButton->click();
    EXPECT_EQ(opened, std::vector<std::string>{"/out/"});

    // The first problem is the current row; the pane under the list shows it whole.
    EXPECT_EQ(failed.DetailsLabel->text(), QStringLiteral("/in/b.mp3\nencoder failed"));
    EXPECT_FALSE(failed.DetailsLabel->isHidden());

    // A reason far longer than the list is wide wraps in the pane and stays inside it.
    const std::string reason = "The encoder stopped with exit code 1: " + std::string(40, 'x') +
                               " and then some more words to make the line far too long for" +
                               " the window, " + std::string(30, 'y') + " until its end.";
    const TEncoderErrorList longError = {{"/in/b.mp3", reason}};
    ui::TTranscodeSummaryForm wrapped(nullptr, {"/out/", &list, &longError, nullptr, "MP3"}, open,
                                      props);
    wrapped.show();
    // The label gets its final geometry only when the layout has run, so pending events are
    // handled before it is measured.
    QApplication::processEvents();
    EXPECT_EQ(wrapped.DetailsLabel->text().toStdString(), "/in/b.mp3\n" + reason);
    EXPECT_LE(wrapped.DetailsLabel->geometry().right(), wrapped.width());
    // The path takes one line, so a height above three lines means that the reason itself was
    // broken up.
    EXPECT_GT(wrapped.DetailsLabel->height(), 3 * wrapped.DetailsLabel->fontMetrics().height())
        << "wrapped onto several lines";

    // cases[2] is the clean analysis with an empty output folder, hence no problem row and no
    // folder to open.
    ui::TTranscodeSummaryForm fine(nullptr, cases[2].Summary, open, props);
    EXPECT_TRUE(fine.ResultList->isHidden());
    EXPECT_TRUE(fine.OpenFolderButton->isHidden()) << "no output folder: beside the sources";
    // The height is noted before the details open, to show that the window grows to make room for
    // the list.
    const int collapsed = fine.height();
    fine.ShowDetailsLink->click();
    EXPECT_FALSE(fine.ResultList->isHidden());
    EXPECT_GT(fine.height(), collapsed);
    fine.HideDetailsLink->click();
    EXPECT_TRUE(fine.ResultList->isHidden());
}

} // namespace zelvic::test
