// The analysis window on real MP3s made by lame: a clean one, one with garbage in the
// middle and one cut short; their rows, ratings and rendered reports, the reports
// saved, the silent analysis after a conversion, and Cancel in the middle of a run.

#include "app/SecretStore.h"
#include "ui/MPEGAnalyzeForm.h"
#include "ui/QtText.h"
#include "ui/SmallProgressForm.h"
#include "ui/UiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

using AnalysisWindow = UiTest;

QString MPEGA(int index) {
    return ui::ToQ(ACGlobal().TM().MPEGAString(index));
}

struct TFixtures {
    fs::path Good, Damaged, Truncated;
    uint64_t GarbageAt = 0;
};

// Garbage inserted in the middle; the last frame cut short.
TFixtures MakeFixtures(const fs::path& dir) {
    TFixtures f{dir / "good.mp3", dir / "damaged.mp3", dir / "truncated.mp3"};
    MakeLameMp3(f.Good, 3);
    const std::string bytes = ReadFile(f.Good);
    std::string damaged = bytes;
    const size_t at = bytes.size() / 2;
    damaged.insert(at, std::string(700, 'x'));
    f.GarbageAt = at;
    WriteFile(f.Damaged, damaged);
    WriteFile(f.Truncated, bytes.substr(0, bytes.size() - 200));
    return f;
}

// Cancels the run of the window made under owner when it comes to file cancelAt; the
// indexes it was shown are collected.
class TCancelAt : public QObject {
  public:
    TCancelAt(QWidget& owner, int cancelAt) : FOwner(owner), FCancelAt(cancelAt) {
        qApp->installEventFilter(this);
    }
    ~TCancelAt() override { qApp->removeEventFilter(this); }
    std::vector<int> Shown;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* progress = qobject_cast<ui::TSmallProgressForm*>(o);
        if (e->type() != QEvent::Show || !progress || FConnected) return false;
        // Shown before the worker's first file is let through.
        auto* form = FOwner.findChild<ui::TMPEGAnalyzeForm*>();
        if (!form) return false;
        FConnected = true;
        connect(form, &ui::TMPEGAnalyzeForm::FileProgress, this, [this, progress](int i, int) {
            Shown.push_back(i);
            if (i == FCancelAt) progress->CancelButton->click();
        });
        return false;
    }

  private:
    QWidget& FOwner;
    int FCancelAt;
    bool FConnected = false;
};

// The report pages the window rendered into the temporary folder.
int ReportPages() {
    int pages = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(ACGlobal().GetTempPath(), ec))
        if (e.path().filename().string().starts_with("mp3a_")) ++pages;
    return pages;
}

} // namespace

TEST_F(AnalysisWindow, RatesGoodDamagedAndTruncatedFilesAndShowsTheirFindings) {
    const TFixtures f = MakeFixtures(dir.path());
    WriteFile(dir / "other.wav", "RIFF");
    auto owned = std::make_unique<ui::TMPEGAnalyzeForm>(nullptr, dialogs);
    ui::TMPEGAnalyzeForm& form = *owned;
    for (const fs::path& p : {f.Good, f.Damaged, f.Truncated})
        EXPECT_TRUE(form.AddFileCallback(p.string())) << p;
    EXPECT_FALSE(form.AddFileCallback((dir / "other.wav").string()));
    EXPECT_FALSE(form.AddFileCallback((dir / "missing.mp3").string()));
    ASSERT_EQ(form.FileCount(), 3);
    form.ScanFiles();
    ASSERT_FALSE(form.ScanAborted());

    ASSERT_EQ(form.FileList->count(), 3);
    EXPECT_EQ(form.FileList->item(1)->text(), "damaged.mp3");
    EXPECT_EQ(form.FileList->item(1)->toolTip(), ui::ToQ(f.Damaged.string()));
    EXPECT_EQ(form.Row(0).Quality, qrGood);
    EXPECT_EQ(form.Row(0).SyncErrors, 0u);
    EXPECT_NE(form.Row(1).Quality, qrGood);
    EXPECT_EQ(form.Row(1).SyncErrors, 1u);
    EXPECT_TRUE(form.Row(2).BadLastFrame);
    EXPECT_EQ(form.Row(2).SyncErrors, 0u);
    // Good rows and damaged rows look different; the legend says which is which.
    EXPECT_NE(form.FileList->item(0)->background(), form.FileList->item(1)->background());
    ASSERT_NE(form.BitrateItem(0), nullptr);
    ASSERT_EQ(form.BitrateItem(0)->NumberList().size(), 1u);
    EXPECT_EQ(form.BitrateItem(0)->NumberList()[0].Number, 128);

    // The details pane waits to be asked for, and follows the focused row all the same.
    form.show();
    EXPECT_TRUE(form.DetailsPane->isHidden());
    form.ToggleSidebarAction->trigger();
    EXPECT_TRUE(form.DetailsPane->isVisible());
    EXPECT_EQ(form.CurrentRow(), 0);
    EXPECT_EQ(form.QualityValue->text(), MPEGA(7) + " " + MPEGA(2));
    EXPECT_EQ(form.Chart->Bars().size(), 1u);
    EXPECT_TRUE(form.ReportBrowser->toPlainText().contains("good.mp3"));

    form.FileList->setCurrentRow(1);
    EXPECT_EQ(form.SyncErrorsValue->text(),
              ui::ToQ(FormatText(ACGlobal().TM().MPEGAString(25), {1})));
    // The sync error's place in the report: where the frames around the garbage were lost.
    ASSERT_EQ(form.Row(1).SyncErrorOffsets.size(), 1u);
    const uint64_t lost = form.Row(1).SyncErrorOffsets[0];
    EXPECT_LE(lost, f.GarbageAt + 700);
    EXPECT_GE(lost + 2 * 418, f.GarbageAt);
    const QString damaged = form.ReportBrowser->toPlainText();
    EXPECT_TRUE(damaged.contains("damaged.mp3"));
    // (The report counts from just past the lost frame header, at most 4 bytes on.)
    bool shown = false;
    for (uint64_t at = lost; at <= lost + 4; ++at)
        shown = shown || damaged.contains(QRegularExpression("\\b" + QString::number(at) + "\\b"));
    EXPECT_TRUE(shown) << damaged.toStdString();
    EXPECT_FALSE(damaged.contains(MPEGA(33)));

    form.FileList->setCurrentRow(2);
    const QString truncated = form.ReportBrowser->toPlainText();
    const QString label = ui::ToQ(ACGlobal().TM().Lookup("MP3AXSL", 59));
    const QString yes = ui::ToQ(ACGlobal().TM().Lookup("MP3AXSL", 51));
    EXPECT_TRUE(
        truncated.contains(QRegularExpression(QRegularExpression::escape(label) + "\\s+" + yes)))
        << truncated.toStdString();
    EXPECT_TRUE(form.SaveReportAction->isEnabled());

    const std::vector<ui::TAnalyseResult> results = form.GetResultAsList();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].Filename, f.Good.string());
    EXPECT_EQ(results[0].Result, 0);
    EXPECT_EQ(results[1].Result, 1);

    // Each page shown was rendered once; the window takes them when it goes.
    form.FileList->setCurrentRow(0);
    EXPECT_EQ(ReportPages(), 3);
    owned.reset();
    EXPECT_EQ(ReportPages(), 0);
}

TEST_F(AnalysisWindow, SavesReportsWithoutReplacingFilesUnasked) {
    const TFixtures f = MakeFixtures(dir.path());
    fs::create_directories(dir / "again");
    fs::copy_file(f.Damaged, dir / "again" / "damaged.mp3");
    ui::TMPEGAnalyzeForm form(nullptr, dialogs);
    for (const fs::path& p : {f.Good, f.Damaged, dir / "again" / "damaged.mp3"})
        ASSERT_TRUE(form.AddFileCallback(p.string()));

    // Before the scan a row has no report to save.
    const std::string early = (dir / "early.html").string();
    EXPECT_EQ(form.SaveReportTo(0, early), MPEGA(12) + ui::ToQ(early));
    EXPECT_FALSE(fs::exists(early));
    form.ScanFiles();

    const fs::path out = dir / "reports";
    fs::create_directories(out);
    WriteFile(out / "good.html", "mine");
    dialogs.ConfirmAnswers = {false};
    form.SaveAllReportsTo(out.string());
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0], ui::ToQ(FormatText(ACGlobal().TM().MPEGAString(37), {1})));
    EXPECT_EQ(ReadFile(out / "good.html"), "mine");
    // Two files of one name get two reports.
    EXPECT_NE(ReadFile(out / "damaged.html").find("damaged.mp3"), std::string::npos);
    EXPECT_TRUE(fs::exists(out / "damaged (1).html"));
    EXPECT_TRUE(dialogs.Errors.empty());

    dialogs.ConfirmAnswers = {true};
    form.SaveAllReportsTo(out.string());
    EXPECT_NE(ReadFile(out / "good.html").find("good.mp3"), std::string::npos);

    // A report that cannot be written says where it was going.
    const std::string blocked = (dir / "no-such-folder" / "r.html").string();
    EXPECT_EQ(form.SaveReportTo(1, blocked), MPEGA(12) + ui::ToQ(blocked));

    const fs::path list = dir / "bad.txt";
    EXPECT_TRUE(form.SaveBadFilesTo(list.string()).isEmpty());
    std::string expected;
    for (int i = 0; i < form.FileCount(); ++i)
        if (form.Row(i).Quality == qrBad) expected += form.Row(i).Filename + "\n";
    EXPECT_EQ(ReadFile(list), expected);
}

TEST_F(AnalysisWindow, SilentAnalysisGivesResultsByName) {
    const TFixtures f = MakeFixtures(dir.path());
    WriteFile(dir / "other.wav", "RIFF");
    // The same name in another folder, and a file that is not analysed between them.
    fs::create_directories(dir / "b");
    fs::copy_file(f.Damaged, dir / "b" / "good.mp3");
    const std::vector<std::string> files = {f.Good.string(), (dir / "other.wav").string(),
                                            (dir / "b" / "good.mp3").string()};
    const auto results = ui::TMPEGAnalyzeForm::AnalyseFilesSilent(nullptr, dialogs, files);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].Filename, files[0]);
    EXPECT_EQ(results[0].Result, 0);
    EXPECT_EQ(results[1].Filename, files[2]);
    EXPECT_EQ(results[1].Result, 1);
    EXPECT_TRUE(ui::TMPEGAnalyzeForm::AnalyseFilesSilent(nullptr, dialogs, {files[1]}).empty());
}

TEST_F(AnalysisWindow, CancelStopsBetweenFilesAndReportsNothing) {
    const TFixtures f = MakeFixtures(dir.path());
    const std::vector<std::string> files(12, f.Damaged.string());
    QWidget owner;
    TCancelAt cancel(owner, 1);
    const auto results = ui::TMPEGAnalyzeForm::AnalyseFilesSilent(&owner, dialogs, files);
    // File 1 was under way when Cancel came; the run ended before file 2.
    EXPECT_EQ(cancel.Shown, (std::vector<int>{0, 1}));
    EXPECT_TRUE(results.empty()) << "a cancelled analysis marks no file as damaged";

    // The window's rows stay not scanned.
    ui::TMPEGAnalyzeForm form(&owner, dialogs);
    TCancelAt again(owner, 0);
    for (const std::string& file : files)
        form.AddFileCallback(file);
    form.ScanFiles();
    EXPECT_TRUE(form.ScanAborted());
    for (int i = 0; i < form.FileCount(); ++i)
        EXPECT_EQ(form.Row(i).Quality, qrNotScanned);
}

TEST_F(AnalysisWindow, ReportLabelsKeepAnAmpersand) {
    // A language whose report title holds "&": the page still renders, with the "&".
    std::string language = ReadFile(fs::path(ZELVIC_BIN_DIR) / "Languages" / "native.xml");
    const std::string title = "<string index=\"1\">MPEG Analysis Report</string>";
    const size_t at = language.find(title);
    ASSERT_NE(at, std::string::npos);
    language.replace(at, title.size(), "<string index=\"1\">Bits &amp; Frames</string>");
    WriteFile(dir / "amp.xml", language);
    ACGlobal().Reg().SetString("ActiveLanguage", (dir / "amp.xml").string());
    const TACPaths paths = ACGlobal().Paths();
    context.reset();
    context = std::make_unique<TACGlobalScope>(
        std::make_unique<TACGlobal>(paths, log, std::make_unique<TSessionSecretStore>()));

    MakeLameMp3(dir / "a.mp3", 1);
    ui::TMPEGAnalyzeForm form(nullptr, dialogs);
    ASSERT_TRUE(form.AddFileCallback((dir / "a.mp3").string()));
    form.ScanFiles();
    form.show();
    EXPECT_TRUE(form.ReportBrowser->toPlainText().startsWith("Bits & Frames"))
        << form.ReportBrowser->toPlainText().left(200).toStdString();
}

} // namespace zelvic::test
