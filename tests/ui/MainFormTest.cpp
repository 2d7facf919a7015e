// The main window driven as a user drives it, on the offscreen platform: its actions,
// adding files, sorting, the column layout, and whole conversions with real encoders.

#include "app/ColumnLayout.h"
#include "base/FileIO.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/QtText.h"
#include "ui/TranscodeProgressForm.h"
#include "ui/UiTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace zelvic::test {

namespace fs = std::filesystem;
using ui::MiscText;

namespace {

// Fills in just the fields the list tests compare; no file with that name has to exist, because
// the rows go straight into the model.
TFileListRow Row(const std::string& name, const std::string& title = "", std::uint64_t size = 0) {
    TFileListRow r;
    r.Filename = name;
    r.Title = title;
    r.Size = size;
    return r;
}

// Replaces the selection: it is cleared once, then each row is added to it. The Rows flag widens
// the index in column 0 to the full row, which selectedRows() needs to count it. The numbers are
// positions at the time of the call, so a later sort or removal gives them another meaning.
void Select(ui::TQRTMainForm& w, std::initializer_list<int> rows) {
    w.View().clearSelection();
    for (int r : rows)
        w.View().selectionModel()->select(w.Model().index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Returns the titles in the model's present order, so comparing the whole vector checks a sort
// without reading the view.
std::vector<std::string> Titles(const ui::TQRTMainForm& w) {
    std::vector<std::string> out;
    for (const auto& r : w.Model().Rows())
        out.push_back(r.Title);
    return out;
}

// Goes through the combo box rather than the settings, so the window reacts as it does to a user's
// choice. Qt reports no index change when the wanted format is already the current one.
void ChooseFormat(ui::TQRTMainForm& w, TEncoderMode mode) {
    w.OutputFormatComboBox->setCurrentIndex(ListIndexOfEncoderMode(mode));
}

// Sets the window to convert to FLAC into out, which is made here.
void ConvertToFlacInto(ui::TQRTMainForm& w, const fs::path& out) {
    // With the folder made beforehand, the run has no reason to ask about creating it. Tests that
    // compare the full list of questions, such as the cancel test, count on this.
    ChooseFormat(w, emToFLAC);
    fs::create_directories(out);
    w.SaveToFolderEdit->setText(QString::fromStdString(out.string()));
}

// Waits until a run that was cancelled has ended.
void WaitForRunEnd(const ui::TQRTMainForm& w) {
    // Polls for at most 600 x 50 ms, that is 30 seconds. qWait keeps the event loop running
    // meanwhile, so queued signals and timers of the window are still delivered.
    for (int i = 0; i < 600 && w.RunActive(); ++i)
        QTest::qWait(50);
    // A fatal assertion leaves only the function it stands in. After a timeout the calling test
    // therefore goes on with its own checks, with the failure already recorded.
    ASSERT_FALSE(w.RunActive());
}

} // namespace

// Checks the enabled state of the actions in steps: empty list, rows without a selection, one row,
// several rows, then each output format. The dialogs switch is set before each window is made,
// since the second half expects a window without those dialogs to behave differently.
TEST_F(UiTest, ActionsFollowTheListAndTheOutputPanel) {
    dialogs.Available = true;
    auto w = NewWindow();
    // Captions and keys of the design.
    const struct {
        QAction* Action;
        const char* Caption;
        QKeySequence Key;
    } table[] = {
        {w->AddDirectoryAction, "Add Folders...", QKeySequence(Qt::CTRL | Qt::Key_Insert)},
        {w->AddFilesAction, "Add Files...", QKeySequence(Qt::Key_Insert)},
        {w->RemoveSelectedAction, "Remove", QKeySequence(Qt::Key_Delete)},
        {w->AnalyseAction, "Analyse...", QKeySequence(Qt::ALT | Qt::Key_M)},
        {w->PropertiesAction, "Properties...", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {w->OptionsAction, "Options...", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {w->SelectAllAction, "Select All", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {w->SelectNoneAction, "Clear selection", QKeySequence()},
        {w->MP3SettingsAction, "Encoder Options...", QKeySequence()},
        {w->ConvertAction, "Convert", QKeySequence()},
        {w->StopThreadAction, "Cancel", QKeySequence()},
        {w->VisitWebAction, "Website", QKeySequence()},
    };
    for (const auto& t : table) {
        EXPECT_EQ(t.Action->text(), QString::fromUtf8(t.Caption));
        // An empty QKeySequence in the table is compared as well, so an action listed without a
        // key fails here if it gains one.
        EXPECT_EQ(t.Action->shortcut(), t.Key) << t.Caption;
    }
    EXPECT_EQ(w->ConvertButton->text(), QStringLiteral("Convert"));

    // Empty.
    EXPECT_FALSE(w->RemoveSelectedAction->isEnabled());
    EXPECT_FALSE(w->AnalyseAction->isEnabled());
    EXPECT_FALSE(w->PropertiesAction->isEnabled());
    // The header has one text for an empty list and another, number 45, that takes the row count
    // and the selected count.
    EXPECT_EQ(w->HeaderLabel()->text(), MiscText(21));

    w->Model().AppendRows({Row("/a.mp3"), Row("/b.mp3"), Row("/c.mp3")});
    // Rows appended directly to the model bypass the window's own adding, so the header and the
    // actions are refreshed by hand. The selection changes below need no such call.
    w->UpdateHeaderInfo();
    EXPECT_TRUE(w->AnalyseAction->isEnabled());
    // Analysis works on the list and needs rows alone, while Remove and Properties need a
    // selection.
    EXPECT_FALSE(w->RemoveSelectedAction->isEnabled());
    EXPECT_EQ(w->HeaderLabel()->text(), MiscText(45, {3, 0}));
    Select(*w, {1});
    EXPECT_TRUE(w->RemoveSelectedAction->isEnabled());
    EXPECT_TRUE(w->PropertiesAction->isEnabled());
    EXPECT_EQ(w->HeaderLabel()->text(), MiscText(45, {3, 1}));
    Select(*w, {0, 2});
    EXPECT_FALSE(w->PropertiesAction->isEnabled()) << "exactly one row";
    w->SelectAllAction->trigger();
    EXPECT_EQ(w->HeaderLabel()->text(), MiscText(45, {3, 3}));
    w->SelectNoneAction->trigger();
    EXPECT_FALSE(w->RemoveSelectedAction->isEnabled());

    // The format decides the encoder options and the analysis switch, whose ticked
    // state stays while it is hidden.
    const struct {
        TEncoderMode Mode;
        bool Options, Analyse;
    } formats[] = {{emToWAVE, false, false}, {emToMP3, true, true},  {emToFLAC, true, true},
                   {emToOgg, true, false},   {emToWMA, true, false}, {emToAAC, true, false}};
    // Ticked before the loop, whose first format, WAVE, hides the box. The value saved after the
    // loop shows that hiding did not clear the tick.
    w->PostAnalyseCheckBox->setChecked(true);
    for (const auto& f : formats) {
        ChooseFormat(*w, f.Mode);
        EXPECT_EQ(w->MP3SettingsAction->isEnabled(), f.Options) << f.Mode;
        // This window is never shown, so isVisible() would be false for every child. isHidden()
        // reports the widget's own flag and works without a shown parent.
        EXPECT_EQ(!w->PostAnalyseCheckBox->isHidden(), f.Analyse) << f.Mode;
    }
    // The loop ended on AAC, so the label has to describe the AAC settings.
    EXPECT_EQ(w->DescriptionLabel->text(),
              ui::ToQ(Description(LoadEncoderSettings(ACGlobal().Reg()), emToAAC)));
    w->SaveWindowSettings();
    // The box is hidden for AAC, the current format, yet its tick is stored.
    EXPECT_TRUE(ACGlobal().Reg().GetBoolean("PostAnalyse"));
    // AAC is stored as 0. With -1 as the default, a value that was never written cannot be
    // mistaken for it.
    EXPECT_EQ(ACGlobal().Reg().GetInteger("ActiveEncoderType", -1), 0);

    // Output beside the sources: the folder is not asked for.
    w->OutputToSameFolderCheckBox->setChecked(true);
    EXPECT_FALSE(w->SaveToFolderEdit->isEnabled());
    EXPECT_FALSE(w->BrowseSaveToFolderAction->isEnabled());
    w->OutputToSameFolderCheckBox->setChecked(false);
    EXPECT_TRUE(w->BrowseSaveToFolderAction->isEnabled());
    dialogs.FolderToChoose = QStringLiteral("/chosen/folder");
    w->BrowseSaveToFolderAction->trigger();
    EXPECT_EQ(w->SaveToFolderEdit->text(), QStringLiteral("/chosen/folder"));

    w->VisitWebAction->trigger();
    EXPECT_EQ(dialogs.Urls, std::vector<std::string>{ACGlobal().GetAppSiteURL()});

    // Windows the program does not have yet keep their actions disabled.
    dialogs.Available = false;
    auto plain = NewWindow();
    plain->Model().AppendRows({Row("/a.mp3")});
    Select(*plain, {0});
    // Remove opens no window, so it follows the selection even where the dialogs are not
    // available. The four actions below stay disabled although the list has exactly one row and it
    // is selected.
    EXPECT_TRUE(plain->RemoveSelectedAction->isEnabled());
    for (QAction* a : {plain->AnalyseAction, plain->PropertiesAction, plain->OptionsAction,
                       plain->MP3SettingsAction})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

    // A stored format outside the list means MP3.
    ACGlobal().Reg().SetInteger("ActiveEncoderType", 12);
    // The value is stored before the window is made, because an open window already has its
    // format.
    EXPECT_EQ(NewWindow()->ActiveEncoderMode(), emToMP3);
}

TEST_F(UiTest, AddsFilesByDialogFolderAndDrop) {
    const fs::path album = dir / "music" / "album";
    // Creating the inner folder makes the album folder as well. Its leading dot makes it hidden on
    // Unix, and the drop below is expected to search it all the same.
    fs::create_directories(album / ".hidden");
    MakeLameMp3(album / "01 one.mp3", 1, {"--ta", "Ann", "--tt", "One", "--tl", "Alb"});
    MakeLameMp3(album / "02 two.mp3", 1, {"--ta", "Ann", "--tt", "Two"});
    MakeLameMp3(album / ".hidden" / "03 hidden.mp3", 1);
    // Right extension but no content: this file must not become a row. The text file next to it is
    // left out too.
    WriteFile(album / "empty.mp3", "");
    WriteFile(album / "notes.txt", "x");
    // The byte E4 followed by a line break is not valid UTF-8, so a path that passes through
    // QString would come back changed. The line break also has to survive a list format whose
    // entries are separated by line breaks.
    const std::string odd = (dir / "music" / "b\xe4\nd.mp3").string(); // Latin-1, a line break
    MakeLameMp3(odd, 1, {"--ta", "Odd"});

    auto w = NewWindow();
    w->show();
    // A drop: a folder (searched), a text file and a missing file (nothing), a file
    // whose name is not UTF-8 (taken byte for byte).
    QMimeData mime;
    // The list is assembled as bytes because QUrl would take the odd name through QString.
    // QByteArray encodes it directly, turning its two special bytes into %E4%0A, and "/" is left
    // unencoded so the paths keep their separators. Both the empty host and "localhost" stand for
    // this machine.
    QByteArray uris =
        "file://" + QUrl::toPercentEncoding(QString::fromStdString(album.string()), "/") +
        "\r\nfile://" +
        QByteArray(odd.data(), static_cast<qsizetype>(odd.size())).toPercentEncoding("/") +
        "\r\nfile://localhost" +
        QUrl::toPercentEncoding(QString::fromStdString((album / "notes.txt").string()), "/") +
        "\r\nfile:///nowhere/missing.mp3\r\n";
    mime.setData(QStringLiteral("text/uri-list"), uris);
    // The spy has to exist before the drop, and wait() needs a signal that arrives after it
    // starts. This works because adding finishes later, from the event loop, and not inside
    // DropData.
    QSignalSpy done(w.get(), &ui::TQRTMainForm::AddingFinished);
    w->View().DropData(mime);
    ASSERT_TRUE(done.wait(60000));
    // Three MP3 files from the album, one of them in the hidden folder, plus the odd one. The
    // empty file, the text file and the missing file add nothing.
    ASSERT_EQ(w->Model().rowCount(), 4);
    const auto& rows = w->Model().Rows();
    // The hidden subfolder's file comes before the album's own files; the row numbers used from
    // here on depend on this order.
    EXPECT_EQ(rows[0].Filename, (album / ".hidden" / "03 hidden.mp3").string());
    EXPECT_EQ(rows[1].Title, "One");
    EXPECT_EQ(rows[1].Album, "Alb");
    EXPECT_EQ(rows[2].Artist, "Ann");
    EXPECT_EQ(rows[3].Filename, odd);
    EXPECT_EQ(rows[3].Artist, "Odd");
    // Shown with replacement characters, never dropped.
    const QString shown = w->Model().data(w->Model().index(3, flcFilename)).toString();
    // U+FFFD appears in the displayed text only. The row's Filename still holds the original
    // bytes, which are needed to open the file.
    EXPECT_TRUE(shown.contains(QChar(0xFFFD))) << shown.toStdString();
    EXPECT_EQ(w->Model().data(w->Model().index(1, flcLength)).toString(), QStringLiteral("00:01"));
    EXPECT_EQ(w->Model().data(w->Model().index(1, flcBitrate)).toString(),
              QStringLiteral("128 kbps"));
    EXPECT_EQ(w->Model().data(w->Model().index(1, flcFormat)).toString(), QStringLiteral("MPEG"));
    // Masked with AlignRight, because the value may also carry a vertical alignment flag.
    EXPECT_EQ(w->Model().headerData(flcSize, Qt::Horizontal, Qt::TextAlignmentRole).value<int>() &
                  Qt::AlignRight,
              Qt::AlignRight);
    EXPECT_EQ(w->HeaderLabel()->text(), MiscText(45, {4, 0}));

    // The open-file dialog, with every audio type in both cases; the same file may be
    // listed twice.
    dialogs.FilesToOpen = {QString::fromStdString((album / "01 one.mp3").string())};
    QSignalSpy opened(w.get(), &ui::TQRTMainForm::AddingFinished);
    w->AddFilesAction->trigger();
    ASSERT_TRUE(opened.wait(60000));
    // The file is already in row 1, and adding it again gives a fifth row: the list does not
    // filter duplicates.
    EXPECT_EQ(w->Model().rowCount(), 5);
    EXPECT_EQ(w->Model().Rows()[4].Title, "One");
    EXPECT_TRUE(dialogs.LastFilter.startsWith(MiscText(2) + QStringLiteral(" (")));
    EXPECT_TRUE(dialogs.LastFilter.contains(QStringLiteral("*.mp3")));
    // Checked in upper case too, since file name filters can be case sensitive.
    EXPECT_TRUE(dialogs.LastFilter.contains(QStringLiteral("*.FLAC")));

    // The Add Folders dialog's folders, by the formats it stored.
    ACGlobal().Reg().SetString("AddFolderFormats", "*.MP3;");
    dialogs.FoldersToAdd = std::vector<TAddSource>{{album.string(), TAddSource::akFolderOnly}};
    QSignalSpy more(w.get(), &ui::TQRTMainForm::AddingFinished);
    w->AddDirectoryAction->trigger();
    ASSERT_TRUE(more.wait(60000));
    // The folder alone is searched this time, so the hidden file stays out and two rows join the
    // five. The stored pattern is in upper case and still matches the lower-case names.
    EXPECT_EQ(w->Model().rowCount(), 7);

    // Remove takes the selected rows away.
    Select(*w, {0, 4, 6});
    w->RemoveSelectedAction->trigger();
    // Seven rows less three. The chosen rows are not adjacent, so each removal must not shift the
    // positions of those still to go; what stays is the former rows 1, 2, 3 and 5.
    EXPECT_EQ(w->Model().rowCount(), 4);
    EXPECT_EQ(w->Model().Rows()[0].Title, "One");
    // The selected count is 0 again: the removed rows took their selection with them and no
    // neighbour inherited it.
    EXPECT_EQ(w->HeaderLabel()->text(), MiscText(45, {4, 0}));
}

// Sorting reorders the model itself, so the order is read from its rows, while the selection has
// to stay with the track it was made on.
TEST_F(UiTest, HeaderClicksSortNaturallyAndKeepTheSelection) {
    auto w = NewWindow();
    w->show();
    // The sizes are chosen to expose 32-bit arithmetic: 5 GiB cut to 32 bits is 1 GiB, which would
    // sort before 3 GiB instead of after it.
    w->Model().AppendRows({Row("/x/a", "Track 10", 3ull << 30), Row("/x/b", "track 2", 1 << 20),
                           Row("/x/c", "Track 1", 5ull << 30)});
    Select(*w, {1}); // "track 2"
    QHeaderView* header = w->View().header();
    // Clicks the header's viewport, which is where a scroll area receives its mouse events. The
    // section position is looked up for each click, and the 10 pixels keep the pointer off the
    // border, where a press would start a resize.
    auto click = [&](int column) {
        const int x = header->sectionViewportPosition(column) + 10;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    click(flcTitle);
    // Digits compare as numbers and case is ignored, giving 1, 2, 10. A plain byte comparison
    // would put "Track 10" before "track 2" and the lower-case title last.
    EXPECT_EQ(Titles(*w), (std::vector<std::string>{"Track 1", "track 2", "Track 10"}));
    const auto selected = w->View().selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(w->Model().Row(selected[0].row()).Title, "track 2");
    // The sorted column has its own background; the others return no value for that role.
    EXPECT_TRUE(w->Model().data(w->Model().index(0, flcTitle), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(w->Model().data(w->Model().index(0, flcSize), Qt::BackgroundRole).isValid());
    click(flcTitle); // the same column again: the other way round
    EXPECT_EQ(Titles(*w), (std::vector<std::string>{"Track 10", "track 2", "Track 1"}));
    click(flcSize); // by value, 64-bit
    EXPECT_EQ(Titles(*w), (std::vector<std::string>{"track 2", "Track 10", "Track 1"}));
    EXPECT_EQ(header->sortIndicatorSection(), flcSize);
    // A newly clicked column starts ascending, even though the previous one was left descending.
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST_F(UiTest, ColumnLayoutAndWindowSizeAreKept) {
    {
        auto w = NewWindow();
        QHeaderView* h = w->View().header();
        h->moveSection(h->visualIndex(flcArtist), 0);
        h->resizeSection(flcTitle, 222);
        h->setSectionHidden(flcFormat, true);
        w->resize(730, 455);
        dialogs.ConfirmAnswers = {true}; // "Do you really want to quit?"
        EXPECT_TRUE(w->close());
        EXPECT_EQ(dialogs.Questions.back(), MiscText(13));
    }
    ASSERT_TRUE(fs::exists(ACGlobal().ColumnsFilename()));
    {
        auto w = NewWindow();
        QHeaderView* h = w->View().header();
        EXPECT_EQ(h->visualIndex(flcArtist), 0);
        EXPECT_EQ(h->visualIndex(flcFilename), 1);
        EXPECT_EQ(h->sectionSize(flcTitle), 222);
        EXPECT_TRUE(h->isSectionHidden(flcFormat));
        EXPECT_FALSE(h->isSectionHidden(flcSize));
        // The window's own size comes back with it.
        EXPECT_EQ(w->size(), QSize(730, 455));
        EXPECT_EQ(w->Model().headerData(flcArtist, Qt::Horizontal).toString(),
                  QStringLiteral("Artist"));
        // Closing can be refused.
        dialogs.ConfirmAnswers = {false};
        EXPECT_FALSE(w->close());
    }
    // A size kept on a larger screen (or at a smaller scale) is fitted to this one, with
    // room for the title bar, which stays on the screen; so is the design size.
    for (const char* stored : {"5000|4000|0|", ""}) {
        SCOPED_TRACE(stored);
        ACGlobal().Reg().SetString("QRTMainForm", stored);
        auto big = NewWindow();
        const QRect area = big->screen()->availableGeometry();
        EXPECT_LE(big->width(), area.width());
        EXPECT_LE(big->height() + 32, area.height());
        // The frame's corner (the title bar's) and its far side are on the screen.
        EXPECT_GE(big->y(), area.top());
        EXPECT_GE(big->x(), area.left());
        EXPECT_LE(big->y() + 32 + big->height(), area.bottom() + 1);
    }
    // A file that is no column file: the design layout.
    WriteFile(ACGlobal().ColumnsFilename(), "zelvic-columns 1\n0 3 10 1\n");
    auto w = NewWindow();
    EXPECT_EQ(w->View().header()->visualIndex(flcArtist), flcArtist);
    EXPECT_FALSE(w->View().header()->isSectionHidden(flcFormat));
}

// Follows one whole run from the action to the summary. The checks come straight after the trigger
// with no wait, so the trigger must not return before the run has ended.
TEST_F(UiTest, ConvertsTheListWithAVisibleProgress) {
    const fs::path src = dir / "music";
    fs::create_directories(src / "cd2");
    // One name is not UTF-8 (Latin-1): it is converted all the same, byte for byte.
    std::vector<fs::path> sources = {src / "a.mp3", src / "b\xe4 song.mp3", src / "cd2" / "c.mp3"};
    for (const auto& s : sources)
        MakeLameMp3(s, 2, {"--tt", "Track"});
    // With one worker the progress events come file by file; the check that CurrentFile never goes
    // back depends on it.
    ACGlobal().Reg().SetInteger("Jobs", 1); // one file after the other
    auto w = NewWindow();
    w->show();
    AddAndWait(*w, {{src.string(), TAddSource::akFolderTree}});
    ASSERT_EQ(w->Model().rowCount(), 3);
    ChooseFormat(*w, emToFLAC);
    const fs::path out = dir / "out";
    // Unlike in most conversion tests, the folder is not made here, so the run has to ask about
    // it. No answer is queued, and the question then counts as agreed to.
    w->SaveToFolderEdit->setText(QString::fromStdString(out.string()));

    std::vector<TEncodeProgress> seen;
    QString caption;
    bool taskbarShown = false;
    // Caption and taskbar state are sampled while events arrive, because they belong to the
    // running conversion: by the end the taskbar display is off again.
    QObject::connect(w.get(), &ui::TQRTMainForm::ProgressShown, [&](const TEncodeProgress& p) {
        seen.push_back(p);
        caption = w->ProgressForm()->windowTitle();
        taskbarShown = taskbarShown || w->Taskbar().Shown();
    });
    w->ConvertAction->trigger();

    EXPECT_EQ(dialogs.Questions, std::vector<QString>{MiscText(14)}) << "the folder is made";
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front().toStdString();
    EXPECT_EQ(caption, MiscText(3, {3, "Flac"}));
    ASSERT_FALSE(seen.empty());
    // Every file from the start to 100 %, in order.
    int lastFile = 0;
    bool lastAtFull = false;
    for (const auto& p : seen) {
        EXPECT_GE(p.CurrentFile, lastFile);
        lastFile = p.CurrentFile;
        // Each transcoding event overwrites the flag, so it ends up describing the last one.
        // CurrentFile counts from 0, which makes 2 the last of three files; events of other phases
        // are passed over.
        if (p.EncoderOperation == eoTranscoding)
            lastAtFull = p.Percent == 100 && p.CurrentFile == 2;
    }
    EXPECT_TRUE(lastAtFull);
    EXPECT_TRUE(taskbarShown);
    EXPECT_FALSE(w->Taskbar().Shown()) << "off at the end";

    // The file from cd2 lands next to the others, since keeping the folder structure is not
    // switched on here. The E4 byte must appear unchanged in the output name.
    const std::vector<std::string> outputs = {
        (out / "a.flac").string(), (out / "b\xe4 song.flac").string(), (out / "c.flac").string()};
    for (const auto& o : outputs) {
        ASSERT_TRUE(fs::exists(o)) << o;
        // Decoding must yield samples, so a file holding just a header does not pass.
        EXPECT_FALSE(DecodePcm(o).empty()) << o;
    }
    for (const auto& s : sources)
        EXPECT_TRUE(fs::exists(s)) << "sources stay unless asked";
    EXPECT_EQ(dialogs.Summaries, 1);
    EXPECT_EQ(dialogs.SummaryOutputs, outputs);
    EXPECT_EQ(dialogs.LastSummaryTitle, MiscText(34, {3}));
    EXPECT_EQ(w->LastFileList().Item(0).OldFilename, sources[0].string());
    EXPECT_FALSE(w->RunActive());
    EXPECT_TRUE(w->ConvertAction->isEnabled());
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the work folder is gone";
}

// The window keeps the folders below a folder it added, and names the outputs by the
// pattern of the options; a file added by itself goes straight into the output folder.
TEST_F(UiTest, KeepsTheFolderStructureAndNamesOutputsFromTags) {
    const fs::path src = dir / "music";
    fs::create_directories(src / "x" / "y");
    MakeLameMp3(src / "x" / "y" / "a.mp3", 1, {"--tt", "Song: One", "--tn", "4"});
    MakeLameMp3(src / "x" / "b.mp3", 1);
    MakeLameMp3(dir / "loose.mp3", 1, {"--tt", "Loose"});
    ACGlobal().Reg().SetBoolean("KeepFolderStructure", true);
    ACGlobal().Reg().SetString("OutputNamePattern", "{track:02} {title}");
    auto w = NewWindow();
    // Both sources go in with one call, yet each output path depends on its own source: the tree
    // keeps x/y below the added folder, the single file has no folder to keep.
    AddAndWait(*w, {{src.string(), TAddSource::akFolderTree},
                    {(dir / "loose.mp3").string(), TAddSource::akFile}});
    ASSERT_EQ(w->Model().rowCount(), 3);
    ChooseFormat(*w, emToFLAC);
    const fs::path out = dir / "out";
    fs::create_directories(out);
    w->SaveToFolderEdit->setText(QString::fromStdString(out.string()));
    w->ConvertAction->trigger();

    EXPECT_TRUE(dialogs.Errors.empty()) << dialogs.Errors.front().toStdString();
    // The colon cannot stay in the name and becomes "_", and track 4 is padded to "04". A file
    // without a track number gets "00", and one without a title gets "Unknown Title".
    for (const auto& o : {out / "x" / "y" / "04 Song_ One.flac",
                          out / "x" / "00 Unknown Title.flac", out / "00 Loose.flac"})
        EXPECT_TRUE(fs::exists(o)) << o;

    // A pattern that cannot be used stops the run before it starts, with the reason.
    ACGlobal().Reg().SetString("OutputNamePattern", "{nope}");
    // The window stays open while the pattern changes, so the new one must be picked up at the
    // start of the next run. Clearing the list makes the count below belong to that run alone.
    dialogs.Errors.clear();
    w->ConvertAction->trigger();
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    EXPECT_TRUE(dialogs.Errors[0].contains("{nope}")) << dialogs.Errors[0].toStdString();
}

// The end of a run names the converted files whose tags were not carried (here the
// disc has no room for the tag rewrite), as zelvic convert does.
TEST_F(UiTest, TheEndOfARunListsTheFilesWhoseTagsWereNotCarried) {
    const fs::path src = dir / "music";
    fs::create_directories(src);
    MakeLameMp3(src / "a.mp3", 1, {"--tt", "Track"});
    auto w = NewWindow();
    w->show();
    AddAndWait(*w, {{src.string(), TAddSource::akFolderTree}});
    const fs::path out = dir / "out";
    ConvertToFlacInto(*w, out);
    // Reports success with 0 bytes free. It is installed after the sources are made and added, so
    // that just the conversion meets the full disc.
    SetAvailableBytesProbe([](const std::string&, uint64_t& bytes) {
        bytes = 0;
        return TFileStatus{};
    });
    w->ConvertAction->trigger();
    // The probe is global to the process, so leaving it in place would give later tests a full
    // disc as well. Restoring it here relies on the trigger returning after the run.
    SetAvailableBytesProbe({});

    ASSERT_TRUE(fs::exists(out / "a.flac")) << "converted all the same";
    ASSERT_EQ(dialogs.Errors.size(), 1u);
    const QStringList lines = dialogs.Errors[0].split(QLatin1Char('\n'));
    // One message covers the whole run: a headline with the number of files, then a line per file
    // with its source path, a colon and the reason.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], MiscText(214, {1}));
    EXPECT_TRUE(lines[1].startsWith(QString::fromStdString((src / "a.mp3").string() + ": ")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("free space"))) << lines[1].toStdString();
    EXPECT_EQ(dialogs.Summaries, 1);
}

// The cancel question: going on resumes the run where it stood; discarding keeps
// nothing; keeping (the default) keeps the files finished before it, with their tags,
// and the summary names them.
TEST_F(UiTest, CancelGoesOnKeepsTheConvertedFilesOrDiscardsAll) {
    const fs::path src = dir / "music";
    MakeLameMp3(src / "a.mp3", 3, {"--tt", "Kept Song"});
    for (const char* n : {"b.mp3", "c.mp3"})
        MakeLameMp3(src / n, 3);
    ACGlobal().Reg().SetInteger("Jobs", 1); // one file after the other
    ACGlobal().Reg().SetBoolean("DeleteSourceFiles", true);
    const fs::path out = dir / "out";
    for (const ui::TCancelChoice choice : {ui::ccDiscardAll, ui::ccKeepConverted}) {
        SCOPED_TRACE(choice);
        fs::remove_all(out);
        dialogs.Summaries = 0;
        dialogs.CancelQuestions = 0;
        auto w = NewWindow();
        AddAndWait(*w, {{src.string(), TAddSource::akFolderTree}});
        ConvertToFlacInto(*w, out);
        fs::remove_all(out); // the run makes it, once asked

        // The first question is answered Continue: the run goes on from where it stood.
        // The second, on the second file, ends it.
        dialogs.CancelAnswers = {ui::ccGoOn, choice};
        int asked = 0;
        std::vector<int> filesAfterGoOn;
        QObject::connect(w.get(), &ui::TQRTMainForm::ProgressShown, [&](const TEncodeProgress& p) {
            if (p.EncoderOperation != eoTranscoding) return;
            if (asked == 1) filesAfterGoOn.push_back(p.CurrentFile);
            if ((asked == 0 && p.Percent >= 30) ||
                (asked == 1 && p.CurrentFile == 1 && p.Percent >= 30)) {
                ++asked;
                w->StopThreadAction->trigger();
            }
        });
        w->ConvertAction->trigger();
        WaitForRunEnd(*w);

        EXPECT_EQ(asked, 2);
        EXPECT_EQ(dialogs.CancelQuestions, 2);
        ASSERT_FALSE(filesAfterGoOn.empty());
        EXPECT_EQ(filesAfterGoOn.front(), 0) << "went on with the same file";
        EXPECT_TRUE(w->Aborted());
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "no work folder";
        EXPECT_TRUE(dialogs.Errors.empty());
        EXPECT_FALSE(w->Taskbar().Shown());
        EXPECT_TRUE(w->ConvertAction->isEnabled());
        if (choice == ui::ccDiscardAll) {
            EXPECT_FALSE(fs::exists(out)) << "no output, and no folder the run made";
            EXPECT_EQ(dialogs.Summaries, 0);
            continue;
        }
        std::vector<std::string> kept;
        for (const auto& e : fs::recursive_directory_iterator(out))
            kept.push_back(e.path().string());
        EXPECT_EQ(kept, std::vector<std::string>{(out / "a.flac").string()});
        const auto title =
            RunProcess({"ffprobe", "-v", "error", "-show_entries", "format_tags=title", "-of",
                        "default=noprint_wrappers=1:nokey=1", (out / "a.flac").string()});
        EXPECT_EQ(title.out, "Kept Song\n");
        ASSERT_EQ(dialogs.Summaries, 1) << "the summary names what was kept";
        EXPECT_EQ(dialogs.LastSummaryTitle, MiscText(265, {1}));
        const std::string notConverted = ui::FromQ(MiscText(264));
        const std::vector<ui::TSummaryRow> rows = {
            {(out / "a.flac").string(), ui::FromQ(MiscText(44)), ui::srkPlain},
            {(src / "b.mp3").string(), notConverted, ui::srkSkipped},
            {(src / "c.mp3").string(), notConverted, ui::srkSkipped}};
        EXPECT_EQ(dialogs.SummaryRows, rows);
        EXPECT_TRUE(fs::exists(src / "a.mp3")) << "a cancelled run deletes no source";
    }
}

// Several files at once: a row for each running file; a cancel reaches every worker.
TEST_F(UiTest, AParallelRunShowsItsFilesAndCancelsEveryWorker) {
    const fs::path src = dir / "music";
    for (const char* n : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
        MakeLameMp3(src / n, 20);
    ACGlobal().Reg().SetInteger("Jobs", 2);
    auto w = NewWindow();
    AddAndWait(*w, {{src.string(), TAddSource::akFolderTree}});
    const fs::path out = dir / "out";
    ConvertToFlacInto(*w, out);

    dialogs.CancelAnswers = {ui::ccDiscardAll};
    QStringList shownNames;
    QString filesDone;
    bool asked = false;
    QObject::connect(w.get(), &ui::TQRTMainForm::ProgressShown, [&](const TEncodeProgress& p) {
        if (asked || p.Running.size() < 2 || p.Running[1].Percent < 10) return;
        const auto& rows = w->ProgressForm()->Rows();
        ASSERT_EQ(rows.size(), 2u);
        shownNames = {rows[0].Name->text(), rows[1].Name->text()};
        filesDone = w->ProgressForm()->Label2->text();
        EXPECT_EQ(rows[1].Bar->value(), p.Running[1].Percent);
        asked = true;
        w->StopThreadAction->trigger();
    });
    w->ConvertAction->trigger();
    WaitForRunEnd(*w);

    ASSERT_TRUE(asked);
    EXPECT_EQ(shownNames, (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
    EXPECT_EQ(filesDone, MiscText(241, {0, 4}));
    EXPECT_TRUE(w->Aborted());
    EXPECT_TRUE(fs::is_empty(out)) << "no output under a final name";
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "no work folder";
    EXPECT_EQ(dialogs.Summaries, 0);
}

TEST_F(UiTest, ProgressWindowShowsARowPerRunningFile) {
    ui::TTranscodeProgressForm single;
    // One job needs no rows, as the single file's widgets do the work. From two jobs on there is a
    // row per worker, up to kMaxRows, so 100 jobs do not make 100 rows.
    single.SetJobs(1);
    EXPECT_TRUE(single.Rows().empty());
    ui::TTranscodeProgressForm many;
    many.SetJobs(100);
    EXPECT_EQ(many.Rows().size(), static_cast<std::size_t>(ui::TTranscodeProgressForm::kMaxRows));

    ui::TTranscodeProgressForm f;
    // The bar's maximum is the number of files; the texts take their total from it, here the 5 in
    // "2 of 5".
    f.ProgressBar1->setMaximum(5);
    f.SetJobs(3);
    ASSERT_EQ(f.Rows().size(), 3u);
    EXPECT_TRUE(f.ProgressBar2->isHidden()) << "the rows take the single file's place";
    TEncodeProgress p;
    p.EncoderOperation = eoTranscoding;
    p.Jobs = 3;
    p.FilesDone = 2;
    p.Running = {{2, eoTranscoding, 30, "00:03", "00:10"},
                 {4, eoTranscoding, 70, "00:07", "00:10"}};
    // The paths run parallel to p.Running, not to the file numbers: files 2 and 4 fill rows 0 and
    // 1. The third worker has no entry, so its row must be blank.
    f.ApplyRunning(p, {"/music/c.mp3", "/music/e.mp3"});
    EXPECT_EQ(f.ProgressBar1->value(), 2);
    EXPECT_EQ(f.Label2->text(), MiscText(241, {2, 5}));
    EXPECT_EQ(f.Rows()[0].Name->text(), QStringLiteral("c.mp3"));
    // The row shows the bare file name, and the full path remains available as its tool tip.
    EXPECT_EQ(f.Rows()[0].Name->toolTip(), QStringLiteral("/music/c.mp3"));
    EXPECT_EQ(f.Rows()[1].Bar->value(), 70);
    EXPECT_EQ(f.Rows()[1].Position->text(), MiscText(5, {"00:07", "00:10"}));
    EXPECT_EQ(f.Rows()[2].Name->text().trimmed(), QString()) << "an idle worker's row is empty";
    EXPECT_EQ(f.Rows()[2].Bar->value(), 0);

    // The gain step runs once, with the single file's widgets.
    p.EncoderOperation = eoNormalizing;
    p.IsTrackGain = true;
    p.CurrentFile = 0;
    p.Percent = 20;
    f.ApplyProgress(p, "/music/a.mp3");
    // The form is never shown, so visibility is asked relative to it: would the label be seen if
    // the form were?
    EXPECT_FALSE(f.Rows()[0].Name->isVisibleTo(&f));
    EXPECT_FALSE(f.ProgressBar2->isHidden());
    // CurrentFile counts from 0 and the text from 1, so file 0 reads as the first of 5.
    EXPECT_EQ(f.Label4->text(), MiscText(6, {1, 5}));
}

TEST_F(UiTest, RunsThatStopEarlyOrLoseFiles) {
    const fs::path src = dir / "music";
    MakeLameMp3(src / "a.mp3", 1);
    MakeLameMp3(src / "b.mp3", 1);
    auto w = NewWindow();

    // Nothing in the list.
    w->ConvertAction->trigger();
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{MiscText(10)});
    EXPECT_EQ(dialogs.Summaries, 0);

    // MP3 to MP3 beside the sources: every file is left out, the summary says so and
    // why at once.
    AddAndWait(*w, {{src.string(), TAddSource::akFolderTree}});
    ChooseFormat(*w, emToMP3);
    w->OutputToSameFolderCheckBox->setChecked(true);
    w->ConvertAction->trigger();
    EXPECT_EQ(dialogs.Summaries, 1);
    EXPECT_EQ(dialogs.LastSummaryTitle, MiscText(266, {ui::FromQ(MiscText(41))}));
    ASSERT_EQ(dialogs.SummarySkipped.size(), 2u);
    EXPECT_EQ(dialogs.SummarySkipped[0].Filename, (src / "a.mp3").string());
    EXPECT_EQ(dialogs.SummarySkipped[0].Reason, ui::FromQ(MiscText(41)));

    // A missing output folder that the user does not want made.
    w->OutputToSameFolderCheckBox->setChecked(false);
    const fs::path out = dir / "new" / "out";
    w->SaveToFolderEdit->setText(QString::fromStdString(out.string()));
    ChooseFormat(*w, emToWAVE);
    dialogs.ConfirmAnswers = {false};
    w->ConvertAction->trigger();
    EXPECT_FALSE(fs::exists(dir / "new"));
    EXPECT_EQ(dialogs.Summaries, 1);

    // A file gone since it was added fails alone; with DeleteSourceFiles on, only the
    // source that was converted goes. Its reason is on its row of the summary, not
    // in a box before it.
    ACGlobal().Reg().SetBoolean("DeleteSourceFiles", true);
    fs::remove(src / "a.mp3");
    dialogs.ConfirmAnswers = {true};
    w->ConvertAction->trigger();
    EXPECT_EQ(dialogs.Errors.size(), 1u);
    ASSERT_EQ(w->ErrorFileList().size(), 1u);
    EXPECT_EQ(w->ErrorFileList()[0].Filename, (src / "a.mp3").string());
    EXPECT_TRUE(fs::exists(out / "b.wav"));
    EXPECT_FALSE(fs::exists(src / "b.mp3")) << "converted: deleted as asked";
    EXPECT_FALSE(fs::exists(out / "a.wav"));
    EXPECT_EQ(dialogs.Summaries, 2);
    EXPECT_EQ(dialogs.LastSummaryTitle, MiscText(37));
    // The failed file by its source and reason, the converted one by its output.
    const std::vector<ui::TSummaryRow> rows = {
        {(src / "a.mp3").string(), w->ErrorFileList()[0].Error, ui::srkProblem},
        {(out / "b.wav").string(), ui::FromQ(MiscText(44)), ui::srkPlain}};
    EXPECT_EQ(dialogs.SummaryRows, rows);

    // Outputs that were not checked keep their sources, and the user hears why.
    ACGlobal().Reg().SetBoolean("VerifyOutputs", false);
    MakeLameMp3(src / "c.mp3", 1);
    fs::remove(out / "b.wav");
    AddAndWait(*w, {{(src / "c.mp3").string(), TAddSource::akFile}});
    w->ConvertAction->trigger();
    EXPECT_TRUE(fs::exists(out / "c.wav"));
    EXPECT_TRUE(fs::exists(src / "c.mp3"));
    EXPECT_EQ(dialogs.Infos, std::vector<QString>{MiscText(217)});
}

// Feeds the form hand-made progress records without a run. The same record is reused and altered
// step by step, so fields not set again keep their earlier values.
TEST_F(UiTest, ProgressWindowShowsEachPhase) {
    ui::TTranscodeProgressForm f;
    f.ProgressBar1->setMaximum(3);
    TEncodeProgress p;
    p.EncoderOperation = eoTranscoding;
    p.CurrentFile = 1;
    p.Percent = 40;
    p.CurrentPosition = "00:12";
    p.TrackLength = "00:30";
    f.ApplyProgress(p, "/music/very long folder name/" + std::string(200, 'x') + "/song.mp3");
    EXPECT_EQ(f.ProgressBar1->value(), 1);
    // The bar shows the files already finished, 1, while the text counts the current file as well:
    // 2 of 3.
    EXPECT_EQ(f.Label2->text(), MiscText(4, {2, 3}));
    EXPECT_EQ(f.ProgressBar2->value(), 40);
    // With a maximum of 101, a value of 100 still stops one step short of a full bar.
    EXPECT_EQ(f.ProgressBar2->maximum(), 101);
    EXPECT_EQ(f.Label4->text(), MiscText(5, {"00:12", "00:30"}));
    EXPECT_EQ(f.Label3->text(), MiscText(49));
    // A long path loses its middle, not its name.
    EXPECT_TRUE(f.Label5->text().endsWith(QStringLiteral("song.mp3")));
    // U+2026 is the ellipsis that stands in for the cut middle; the check before this one makes
    // sure the file name survived the cut.
    EXPECT_TRUE(f.Label5->text().contains(QChar(0x2026)));
    p.EncoderOperation = eoTranscodingTags;
    f.ApplyProgress(p, "");
    EXPECT_EQ(f.Label4->text(), MiscText(7));
    p.EncoderOperation = eoNormalizing;
    p.IsTrackGain = true;
    p.CurrentFile = 0;
    f.ApplyProgress(p, "/music/a.mp3");
    EXPECT_EQ(f.Label3->text(), MiscText(50));
    EXPECT_EQ(f.Label4->text(), MiscText(6, {1, 3}));
    // Track gain counts its files in the text and uses the second bar alone, so the overall bar is
    // put away.
    EXPECT_TRUE(f.ProgressBar1->isHidden());
    EXPECT_FALSE(f.ProgressBar2->isHidden());

    // Album gain: only the header is left.
    ui::TTranscodeProgressForm album;
    // A fresh form is used, as the first one has already hidden some widgets for track gain and
    // would blur what album gain hides.
    album.ProgressBar1->setMaximum(3);
    p.IsTrackGain = false;
    album.ApplyProgress(p, "");
    EXPECT_EQ(album.Label3->text(), MiscText(48));
    // The casts give the braced list a single element type; with mixed widget pointer types the
    // loop could not deduce one.
    for (QWidget* hidden :
         {static_cast<QWidget*>(album.ProgressBar1), static_cast<QWidget*>(album.ProgressBar2),
          static_cast<QWidget*>(album.Label1), static_cast<QWidget*>(album.Label2),
          static_cast<QWidget*>(album.Label4), static_cast<QWidget*>(album.Label5)})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();

    // Escape and the title bar ask to cancel instead of closing.
    QAction cancel;
    // Counts the requests to cancel. The action is connected to nothing else, so the form stays as
    // it is and both ways of closing can be tried in turn.
    QSignalSpy asked(&cancel, &QAction::triggered);
    album.SetActions(&cancel, nullptr);
    album.show();
    QTest::keyClick(&album, Qt::Key_Escape);
    album.close();
    // One request from Escape and one from close(). Neither may hide the form, because the run
    // behind it would still be going on.
    EXPECT_EQ(asked.count(), 2);
    EXPECT_TRUE(album.isVisible());
    // The way to close the form once the run is over, without asking; an ordinary close() would be
    // turned into another cancel request.
    album.CloseForGood();
    EXPECT_FALSE(album.isVisible());
}

// "Open output folder..." says so when the desktop cannot open the folder.
TEST_F(UiTest, OpenOutputFolderSaysWhenTheDesktopCannotOpenIt) {
    const std::string folder = (dir / "music").string();
    ACGlobal().SetLauncher([](const std::vector<std::string>&) { return false; });
    ui::ExploreFolderOrSay(nullptr, dialogs, folder);
    EXPECT_EQ(dialogs.Errors, std::vector<QString>{MiscText(268, {folder})});
    ACGlobal().SetLauncher([](const std::vector<std::string>&) { return true; });
    ui::ExploreFolderOrSay(nullptr, dialogs, folder);
    EXPECT_EQ(dialogs.Errors.size(), 1u);
}

// A new language: "Restart now" starts the program again, which gets the same list;
// "Later" and a start that fails keep this window and its list.
TEST_F(UiTest, ANewLanguageRestartsWithTheSameListOrLater) {
    dialogs.Available = true;
    dialogs.OptionsOutcome = ui::orNewLanguage;
    const fs::path src = dir / "music";
    const std::vector<std::string> names = {(src / "a.mp3").string(),
                                            (src / "line\nbreak.mp3").string()};
    for (const auto& n : names)
        MakeLameMp3(n, 0.3);
    auto w = NewWindow();
    w->show();
    AddAndWait(*w, {{names[0], TAddSource::akFile}, {names[1], TAddSource::akFile}});

    struct TCase {
        const char* Name;
        bool Now, Works, Closes;
    };
    for (const TCase c :
         {TCase{"later", false, true, false}, TCase{"the start fails", true, false, false},
          TCase{"restart now", true, true, true}}) {
        SCOPED_TRACE(c.Name);
        dialogs.RestartNow = c.Now;
        dialogs.StartWorks = c.Works;
        dialogs.Errors.clear();
        ACGlobal().SetNeedsRestart(true); // as the options dialog leaves it
        w->OptionsAction->trigger();
        EXPECT_EQ(w->isVisible(), !c.Closes);
        EXPECT_EQ(fs::exists(ui::RestartListFilename()), c.Closes);
        EXPECT_EQ(dialogs.Errors.size(), c.Now && !c.Works ? 1u : 0u);
        EXPECT_EQ(w->Model().rowCount(), 2) << "the list is never lost";
    }
    EXPECT_EQ(dialogs.Starts, 2);
    EXPECT_TRUE(dialogs.Questions.empty()) << "closing for the restart asks nothing";

    // The instance started again takes the list over, once.
    auto again = NewWindow();
    QSignalSpy added(again.get(), &ui::TQRTMainForm::AddingFinished);
    again->show();
    ASSERT_TRUE(added.wait(60000));
    std::vector<std::string> rows;
    for (const auto& r : again->Model().Rows())
        rows.push_back(r.Filename);
    EXPECT_EQ(rows, names);
    EXPECT_FALSE(fs::exists(ui::RestartListFilename()));
}

} // namespace zelvic::test
