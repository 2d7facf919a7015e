// Renders the windows to PNG files on the offscreen platform, so that they can be
// looked at without a desktop:  zelvic_screenshots OUTDIR AUDIOFOLDER [LANGUAGEFILE]
// The settings and logs of the run live under $XDG_CONFIG_HOME (scripts/screenshots
// points it at a folder of its own).

#include "app/ACGlobal.h"
#include "app/SettingKeys.h"
#include "app/Version.h"
#include "engine/EncodeSupervisor.h"
#include "ui/AddFolderForm.h"
#include "ui/CheckableFolderModel.h"
#include "ui/EncoderSettingsForm.h"
#include "ui/ExceptionReporter.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/FilePropertiesForm.h"
#include "ui/GuiMain.h"
#include "ui/MPEGAnalyzeForm.h"
#include "ui/MainForm.h"
#include "ui/OptionsForm.h"
#include "ui/PrecheckForm.h"
#include "ui/ProxyForm.h"
#include "ui/QtText.h"
#include "ui/SmallProgressForm.h"
#include "ui/TranscodeProgressForm.h"
#include "ui/TranscodeSummaryForm.h"
#include "ui/UpdateCheckForm.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdio>

using namespace zelvic;
using namespace zelvic::ui;

namespace {

// Runs the event loop for at least ms milliseconds. A single processEvents call returns as soon as
// the queue is empty, so the loop keeps calling it until the time is up; timers, repaints and
// results that arrive in between are handled as well.
void Settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Shows the widget and lets events run for 150 ms before it is drawn, so that layout and show
// handling are done when grab renders it. The result is that of writing the PNG; each attempt
// prints one line, and the widget stays shown, so a caller can change it and save again.
bool Save(QWidget& w, const QString& file) {
    w.show();
    Settle(150);
    const bool ok = w.grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.toLocal8Bit().constData());
    return ok;
}

// Qt's own dialogs as the program opens them: a question with standard buttons and the
// file dialog, whose texts come from Qt's translations.
bool QtDialogs(const QString& out, const QString& suffix, const QString& folder) {
    QMessageBox question(QMessageBox::Question, QString::fromUtf8(kProductName), MiscText(11),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    bool ok =
        Save(question, out + QStringLiteral("/qt-question") + suffix + QStringLiteral(".png"));
    QFileDialog files(nullptr, QString(), folder);
    // A native dialog would be drawn by the platform and not by Qt widgets, so grab could not
    // render it, and its texts would not come from Qt's translations.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.resize(760, 480);
    // Save stands to the left of && here and in the functions below: with ok first, one failed
    // picture would keep the later ones from being made.
    ok = Save(files, out + QStringLiteral("/qt-file-dialog") + suffix + QStringLiteral(".png")) &&
         ok;
    return ok;
}

// Main window, empty and with the rows of folder.
bool MainWindow(const QString& out, const QString& suffix, const QString& folder) {
    TQtMainFormDialogs dialogs;
    TQRTMainForm form(dialogs);
    form.resize(1000, 660);
    bool ok = Save(form, out + QStringLiteral("/main-empty") + suffix + QStringLiteral(".png"));
    bool done = false;
    // Connected before AddSources is called, so the signal cannot be missed however soon the
    // adding ends.
    QObject::connect(&form, &TQRTMainForm::AddingFinished, [&] { done = true; });
    form.AddSources({{PathFromQ(folder), TAddSource::akFolderTree}});
    QElapsedTimer t;
    t.start();
    // Waits for AddingFinished, but no longer than 60 seconds. After a timeout the picture is
    // still taken with the rows that are there, and the false done makes the function report
    // failure.
    while (!done && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Rows count from 0 and both ends belong to the range, so this selects four rows, the fourth
    // to the seventh. The range names column 0 alone; the Rows flag widens it to whole rows.
    form.View().selectionModel()->select(
        QItemSelection(form.Model().index(3, 0), form.Model().index(6, 0)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    form.View().header()->setSortIndicatorShown(false);
    ok = Save(form, out + QStringLiteral("/main-rows") + suffix + QStringLiteral(".png")) && ok;
    return ok && done;
}

// The progress window in the middle of a run of 40 files.
bool Progress(const QString& out, const QString& suffix, const QString& folder) {
    TTranscodeProgressForm form;
    // The actions take their captions from the form's own buttons and serve both progress windows
    // of this function, so they have to live until the second one is saved.
    QAction cancel(form.CancelButton->text()), minimize(form.MinimizeButton->text());
    form.SetActions(&cancel, &minimize);
    form.ProgressBar1->setMaximum(40);
    form.setWindowTitle(MiscText(3, {40, "MP3"}));
    // No encoder runs here: the progress record is filled by hand, with values that agree with
    // each other. 02:13 of 03:54 is 133 of 234 seconds, about 57 percent, and FileCount equals the
    // bar's maximum of 40.
    TEncodeProgress p;
    p.EncoderOperation = eoTranscoding;
    p.CurrentFile = 12;
    p.FileCount = 40;
    p.Percent = 57;
    p.CurrentPosition = "02:13";
    p.TrackLength = "03:54";
    form.ApplyProgress(p, PathFromQ(folder) +
                              "/Northern Lights/03 - Harbour Lights (Extended Mix).mp3");
    bool ok = Save(form, out + QStringLiteral("/progress") + suffix + QStringLiteral(".png"));

    // Four files at once, 17 of 40 done.
    TTranscodeProgressForm parallel;
    parallel.SetActions(&cancel, &minimize);
    parallel.ProgressBar1->setMaximum(40);
    parallel.setWindowTitle(MiscText(3, {40, "MP3"}));
    parallel.SetJobs(4);
    // The record of the first window is used again, so FileCount stays 40 and only the fields of
    // the parallel view are added. Jobs, the entries of Running and the paths given to
    // ApplyRunning are four each; change them together.
    p.Jobs = 4;
    p.FilesDone = 17;
    // Percent, position and length of an entry belong together: 03:14 of 03:58 is 194 of 238
    // seconds, 81 percent; 01:50 of 03:58 is 110 of 238, 46 percent.
    p.Running = {{17, eoTranscoding, 81, "03:14", "03:58"},
                 {18, eoTranscoding, 46, "01:50", "03:58"},
                 {19, eoTranscoding, 12, "00:25", "03:21"},
                 {20, eoTranscoding, 3, "00:08", "04:47"}};
    const std::string album = PathFromQ(folder) + "/City Sketches/";
    parallel.ApplyRunning(p, {album + "08 - Street Lamps.mp3", album + "09 - Last Call.mp3",
                              album + "10 - Dawn.mp3",
                              PathFromQ(folder) + "/Deep Water/01 - Undertow.mp3"});
    return Save(parallel,
                out + QStringLiteral("/progress-parallel") + suffix + QStringLiteral(".png")) &&
           ok;
}

bool AddFolders(const QString& out, const QString& suffix, const QString& folder) {
    QWidget owner;
    owner.resize(1000, 660);
    // The tree starts one level above the music folder, so that the folder itself appears as an
    // entry that can be expanded.
    const QString parent = QFileInfo(folder).absolutePath();
    TAddFolderForm form(&owner, parent, [](QWidget*, const QString&) {});
    Settle(600); // the tree reads its folders
    // QFileSystemModel finds an index by path, but the view and the check marks work on the model
    // stacked on it. The index therefore has to go through mapFromSource before setData or expand
    // can use it.
    const QModelIndex album =
        form.Checks->mapFromSource(qobject_cast<QFileSystemModel*>(form.Checks->sourceModel())
                                       ->index(folder + QStringLiteral("/Northern Lights")));
    // Without a Northern Lights folder the index is invalid; the picture is then taken with
    // nothing checked.
    if (album.isValid()) form.Checks->setData(album, Qt::Checked, Qt::CheckStateRole);
    form.FolderTree->expand(form.Checks->mapFromSource(
        qobject_cast<QFileSystemModel*>(form.Checks->sourceModel())->index(folder)));
    // QFileSystemModel reads folders in the background, so the children of the folder just
    // expanded need another turn of the event loop before they can be seen.
    Settle(300);
    form.ShowAdvancedButton->click();
    return Save(form, out + QStringLiteral("/add-folders") + suffix + QStringLiteral(".png"));
}

bool SmallProgress(const QString& out, const QString& suffix, const QString& folder) {
    TSmallProgressForm form;
    // The numbers 7 and 40 are given twice: as the state of the bar and as the values put into the
    // translated text. They have to stay equal, or the bar and its caption contradict each other.
    form.SetParams(7, 40, QString(), ToQ(FormatText(ACGlobal().TM().MPEGAString(29), {7, 40})));
    form.ActivateFilename(false);
    form.SetFilename(folder + QStringLiteral("/Northern Lights/07 - Ice Fields.mp3"));
    return Save(form, out + QStringLiteral("/small-progress") + suffix + QStringLiteral(".png"));
}

bool EncoderDialogs(const QString& out, const QString& suffix) {
    TMP3EncodeParams mp3;
    mp3.EncodeInCBR = false;
    mp3.CBRPreset = 3;
    mp3.VBRPreset = 2;
    mp3.UseMP3Gain = true;
    mp3.UseMP3AlbumGain = true;
    TMP3SettingsForm mp3Form(nullptr, mp3, true);
    bool ok = Save(mp3Form, out + QStringLiteral("/encoder-mp3") + suffix + QStringLiteral(".png"));
    TWMAEncodeParams wma{44100, 2, true, 128, 50};
    TWMASettingsForm wmaForm(nullptr, wma);
    return Save(wmaForm, out + QStringLiteral("/encoder-wma") + suffix + QStringLiteral(".png")) &&
           ok;
}

bool Precheck(const QString& out, const QString& suffix, const QString& folder) {
    const std::string album = PathFromQ(folder) + "/Northern Lights/";
    // The reasons are built from the translated message with the two format names filled in, so
    // they appear in the language of the run like the rest of the dialog.
    const std::vector<TPreConvertItem> items = {
        {album + "01 - Polar Night.mp3", FromQ(MiscText(35, {"MPEG Audio", "Flac"}))},
        {album + "02 - Snowdrift.mp3", FromQ(MiscText(35, {"MPEG Audio", "Flac"}))},
    };
    TPrecheckForm form(nullptr, items);
    return Save(form, out + QStringLiteral("/precheck") + suffix + QStringLiteral(".png"));
}

bool Summary(const QString& out, const QString& suffix, const QString& folder) {
    const std::string in = PathFromQ(folder) + "/City Sketches/";
    const std::string to = PathFromQ(QDir::homePath()) + "/Music/Converted/";
    TToolFileList list;
    const char* names[] = {"01 - Rush Hour", "02 - Neon Rain", "03 - Tram 9", "04 - Rooftops"};
    // All four files go in with the same flags, 03 - Tram 9 included. What sets it apart is the
    // errors list below, whose entry carries the same input path.
    for (const char* n : names)
        list.AddFileEx(in + n + ".mp3", to + n + ".flac", "", -1, true, true, false);
    const TEncoderErrorList errors = {
        {in + "03 - Tram 9.mp3", "The encoder stopped with exit code 1"}};
    const std::vector<TPreConvertItem> skipped = {
        {in + "05 - Corner Café.mp3", FromQ(MiscText(42)) + " " + FromQ(MiscText(41))},
        {in + "06 - Underpass.mp3", FromQ(MiscText(42)) + " " + FromQ(MiscText(41))}};
    const TEncoderErrorList notHeld = {{in + "02 - Neon Rain.mp3", "Obscure, 1 picture"}};
    // The summary keeps addresses of the lists and no copies. The lists are declared before the
    // summary and the forms, and so outlive them.
    TRunSummary summary;
    summary.OutputFolder = to;
    summary.FileList = &list;
    summary.Errors = &errors;
    summary.Skipped = &skipped;
    summary.NotHeld = &notHeld;
    summary.FormatName = FindEncoderFormat(emToFLAC)->Caption;
    TTranscodeSummaryForm form(nullptr, summary, {}, [](const std::string&) {});
    bool ok = Save(form, out + QStringLiteral("/summary") + suffix + QStringLiteral(".png"));

    // A reason far longer than its column, shown whole in the pane.
    const TEncoderErrorList longError = {
        {in + "03 - Tram 9.mp3",
         "The encoder stopped with exit code 1: lame: the input could not be read because the "
         "disc that holds the work folder /home/user/.cache/zelvic/work has no space left"}};
    summary.Errors = &longError;
    summary.Skipped = nullptr;
    summary.NotHeld = nullptr;
    TTranscodeSummaryForm wide(nullptr, summary, {}, [](const std::string&) {});
    // Items count from 0, so this is the third one, as 03 - Tram 9 is the third file put into the
    // list. Making it current brings its reason into the pane.
    wide.ResultList->setCurrentItem(wide.ResultList->topLevelItem(2));
    ok = Save(wide,
              out + QStringLiteral("/summary-long-reason") + suffix + QStringLiteral(".png")) &&
         ok;

    // A cancelled run that kept the first two files.
    TToolFileList cancelled;
    // The condition i < 2 is true for indexes 0 and 1 and false for 2 and 3, so the first two
    // files count as kept and the others do not.
    for (std::size_t i = 0; i < 4; ++i)
        cancelled.AddFileEx(in + names[i] + ".mp3", to + names[i] + ".flac", "", -1, i < 2, true,
                            false);
    TRunSummary stopped;
    stopped.OutputFolder = to;
    stopped.FileList = &cancelled;
    stopped.FormatName = "Flac";
    stopped.Cancelled = true;
    TTranscodeSummaryForm kept(nullptr, stopped, {}, [](const std::string&) {});
    ok = Save(kept, out + QStringLiteral("/summary-cancelled") + suffix + QStringLiteral(".png")) &&
         ok;

    // Every file left out for the same reason.
    const TToolFileList none;
    TRunSummary nothing;
    nothing.FileList = &none;
    nothing.Skipped = &skipped;
    TTranscodeSummaryForm empty(nullptr, nothing, {}, [](const std::string&) {});
    return Save(empty,
                out + QStringLiteral("/summary-all-skipped") + suffix + QStringLiteral(".png")) &&
           ok;
}

// The questions of a cancel and of a new language.
bool Questions(const QString& out, const QString& suffix) {
    const auto cancel = NewCancelQuestion(nullptr);
    // The same message as in the title of the progress window, here filled in for 4 files and
    // Flac.
    cancel->setWindowTitle(MiscText(3, {4, "Flac"}));
    bool ok =
        Save(*cancel, out + QStringLiteral("/cancel-question") + suffix + QStringLiteral(".png"));
    const auto restart = NewRestartQuestion(nullptr);
    restart->setWindowTitle(QStringLiteral("Zelvic Audio Converter"));
    return Save(*restart,
                out + QStringLiteral("/restart-question") + suffix + QStringLiteral(".png")) &&
           ok;
}

// A tagged FLAC with a cover, on each of the three pages.
bool Properties(const QString& out, const QString& suffix, const QString& flac) {
    TFilePropertiesForm form(nullptr, PathFromQ(flac), false);
    // The form loads the file while events run. This gives it up to 100 turns of 50 ms, about five
    // seconds, and stops early once Loaded is true.
    for (int i = 0; i < 100 && !form.Loaded(); ++i)
        Settle(50);
    form.resize(760, 600);
    bool ok = true;
    // The order of the names must match the order of the tabs, because the loop uses one index for
    // both.
    const char* pages[] = {"/properties-overview", "/properties-details", "/properties-pictures"};
    for (int page = 0; page < 3; ++page) {
        form.PageControl->setCurrentIndex(page);
        ok = Save(form, out + QString::fromLatin1(pages[page]) + suffix + QStringLiteral(".png")) &&
             ok;
    }
    // A file that did not load in time still yields three pictures, so success has to depend on
    // Loaded as well as on the saving.
    return ok && form.Loaded();
}

// The analysis window over a few MP3s, two of them damaged: the list alone, then the
// details of a damaged file's report and of a VBR file's bit rates.
bool Analysis(const QString& out, const QString& suffix, const QString& folder) {
    TQtMainFormDialogs dialogs;
    TMPEGAnalyzeForm form(nullptr, dialogs);
    // Sorting by name fixes which file lands in which row; the row numbers below rely on it.
    // entryList gives bare names, so the folder is put in front again when they are added.
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        form.AddFileCallback(PathFromQ(QDir(folder).filePath(f)));
    form.ScanFiles();
    // The folder must hold exactly five MP3s. Another count or an aborted scan makes the function
    // fail, but the pictures are still taken, which helps to see what went wrong.
    bool ok = form.FileCount() == 5 && !form.ScanAborted();
    // The damaged file is chosen before the first picture and stays current, so the second picture
    // shows its report as soon as the action below has opened the details.
    form.FileList->setCurrentRow(2);
    ok = Save(form, out + QStringLiteral("/analysis-list") + suffix + QStringLiteral(".png")) && ok;
    // The action toggles, so its place matters: triggered before the first picture, it would spoil
    // the view of the list alone.
    form.ToggleSidebarAction->trigger();
    form.resize(1000, 660);
    ok = Save(form, out + QStringLiteral("/analysis-report") + suffix + QStringLiteral(".png")) &&
         ok;
    // Row 1 is the VBR file, and page 1 of the details holds the chart of its bit rates.
    form.FileList->setCurrentRow(1);
    form.DetailsPages->setCurrentIndex(1);
    return Save(form, out + QStringLiteral("/analysis-chart") + suffix + QStringLiteral(".png")) &&
           ok;
}

// The options dialog and the dialogs it opens, and the wait for the update service.
bool OptionsDialogs(const QString& out, const QString& suffix) {
    const auto file = [&](const char* name) {
        return out + QLatin1Char('/') + QLatin1String(name) + suffix + QStringLiteral(".png");
    };
    TOptionsHooks hooks;
    hooks.ChooseLanguage = TLanguageSelectForm::ChooseLanguage;
    // Answers at once without asking any service, so the pictures need no network.
    hooks.CheckForUpdates = [](QWidget*) { return false; };
    TOptionsForm options(nullptr, hooks);
    options.KeepStructureCheckBox->setChecked(true);
    options.NamePatternEdit->setText(QStringLiteral("{albumartist}/{album}/{track:02} - {title}"));
    bool ok = Save(options, file("options"));
    // A pattern that cannot be used: the reason wraps above the help text.
    options.NamePatternEdit->setText(
        QStringLiteral("{albumartist}/{album_title_that_no_tag_has}/../{track:02} - {title}"));
    ok = Save(options, file("options-bad-pattern")) && ok;
    TLanguageSelectForm language(nullptr);
    ok = Save(language, file("language-select")) && ok;
    TProxyForm proxy(nullptr);
    // Sample values for the picture only; the dialog is shown and never accepted here.
    proxy.AddressEdit->setText(QStringLiteral("proxy.example.org"));
    proxy.UsernameEdit->setText(QStringLiteral("mara"));
    proxy.PasswordEdit->setText(QStringLiteral("secret"));
    ok = Save(proxy, file("proxy")) && ok;
    TUpdateCheckForm check(nullptr, [](QWidget*) {});
    check.SkipRadioButton->setChecked(true);
    ok = Save(check, file("update-check")) && ok;
    TSmallProgressForm waiting;
    // While the program waits there is no known total, so no real count is given and ShowMarquee
    // then makes the bar run without an end value.
    waiting.SetParams(0, -1, MiscText(227), MiscText(220));
    waiting.ShowMarquee();
    waiting.CancelButton->show();
    ok = Save(waiting, file("update-waiting")) && ok;
    TSmallProgressForm download;
    // 421 of 1001 puts the bar at about 42 percent.
    download.SetParams(421, 1001, MiscText(227), MiscText(226));
    return Save(download, file("update-download")) && ok;
}

} // namespace

// Returns 2 for missing arguments, 1 when at least one step failed and 0 when all succeeded. A
// failed step does not end the run, so the printed lines tell which pictures are missing.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: zelvic_screenshots OUTDIR AUDIOFOLDER [LANGUAGEFILE]\n");
        return 2;
    }
    const std::string language = argc > 3 ? argv[3] : "";
    auto logger = std::make_shared<TLogger>();
    {
        // The active language is read when the context is made: store it first.
        TACGlobalScope setup(std::make_unique<TACGlobal>(TACPaths::FromSystem(), logger));
        // Stored on every run, also without LANGUAGEFILE, so that the choice of an earlier run
        // does not carry over.
        setup.Global().Reg().SetString(setting::kActiveLanguage, language);
    }
    // Made only after the block above has destroyed the first context, and before the application
    // object. Locals are destroyed in reverse order, so the application goes first and the
    // settings and texts are there for as long as it lives.
    TACGlobalScope context(std::make_unique<TACGlobal>(TACPaths::FromSystem(), logger));
    // As the program does before it loads the user interface.
    LoadEncoderWords([&](int n) { return context.Global().TM().MiscString(n); });
    TZelvicApplication app(argc, argv);
    UseIconThemeFallback();
    UseQtTranslations();
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Made absolute because the parent folder is derived from it below: a relative Music/ becomes
    // a full path that ends in Music, and its parent is the folder around it.
    const QString folder = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    // Saving a picture does not create folders, so OUTDIR has to exist before the first Save.
    QDir().mkpath(out);
    // Keeps the pictures of a run with a language file from overwriting those of a run without one
    // in the same OUTDIR.
    const QString suffix = language.empty() ? QStringLiteral("-en") : QStringLiteral("-de");
    bool ok = MainWindow(out, suffix, folder);
    ok = Progress(out, suffix, folder) && ok;
    ok = AddFolders(out, suffix, folder) && ok;
    ok = SmallProgress(out, suffix, folder) && ok;
    ok = EncoderDialogs(out, suffix) && ok;
    ok = Precheck(out, suffix, folder) && ok;
    ok = Summary(out, suffix, folder) && ok;
    ok = Questions(out, suffix) && ok;
    // Beside the music folder, so that the main window's list stays as it is.
    const QString flac =
        QFileInfo(folder).absolutePath() + QStringLiteral("/Properties/03 - Harbour Lights.flac");
    ok = Properties(out, suffix, flac) && ok;
    ok =
        Analysis(out, suffix, QFileInfo(folder).absolutePath() + QStringLiteral("/Analysis")) && ok;
    ok = OptionsDialogs(out, suffix) && ok;
    ok = QtDialogs(out, suffix, folder) && ok;
    return ok ? 0 : 1;
}
