// The properties window on real files tagged by mutagen: the tag examiner's rows, the
// pictures, and files that are gone, huge or not what they claim.

#include "ui/FilePropertiesForm.h"
#include "ui/QtText.h"
#include "ui/UiTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

namespace zelvic::test {

namespace fs = std::filesystem;
using ui::MiscText;
using ui::PropText;

namespace {

using FileProperties = UiTest;

// These tests check what the properties window says about real files, first through the plain data
// of LoadFileProperties and ExaminerRows, then through the widgets of a TFilePropertiesForm on the
// same file. The helpers make images and FLACs with ffmpeg and flac, and short Python scripts tag
// them, so the expected values don't come from the code under test. The window reports its data as
// loaded only after events have run, so each test calls WaitLoaded before it reads a widget.
void Image(const fs::path& file, const char* size, const char* colour) {
    const auto r = RunProcess({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                               std::string("color=") + colour + ":s=" + size, "-frames:v", "1",
                               file.string()});
    // A fatal failure here ends only this helper, not the calling test, so a later failure in the
    // same test may start here.
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

// The wave is written beside the target, as covers.flac.wav for covers.flac, and stays there.
void Flac(const fs::path& file) {
    MakeWave(file.string() + ".wav", 1);
    const auto r = RunProcess({"flac", "-s", "-f", "-o", file.string(), file.string() + ".wav"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

// The result points into rows, so the vector must outlive it. No match gives null, which callers
// assert on before use.
const ui::TExaminerRow* Header(const std::vector<ui::TExaminerRow>& rows, const QString& caption) {
    for (const auto& r : rows)
        if (r.Caption == caption) return &r;
    return nullptr;
}

// Looks at direct children only and needs the full row name: a frame with a description has it in
// the name, built with PropText(14).
const ui::TExaminerRow* Child(const ui::TExaminerRow& header, const QString& name) {
    for (const auto& r : header.Children)
        if (r.Name == name) return &r;
    return nullptr;
}

// Runs the event loop in passes of at most 50 ms and looks at Loaded after each. The two-minute
// limit turns a load that never ends into a failure instead of a hang.
void WaitLoaded(const ui::TFilePropertiesForm& form) {
    QElapsedTimer t;
    t.start();
    while (!form.Loaded() && t.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(form.Loaded());
}

} // namespace

TEST_F(FileProperties, TagExaminerListsAnMp3sId3v1AndId3v23Frames) {
    const fs::path mp3 = dir / "tagged.mp3", cover = dir / "cover.jpg";
    MakeLameMp3(mp3, 1);
    Image(cover, "64x64", "blue");
    // The title holds a BEL and a line break on purpose, for the check of the cells below. The
    // save writes version 2.3 and creates an ID3v1 tag as well.
    Python(R"(
import sys
from mutagen.id3 import ID3, TIT2, TYER, IPLS, COMM, TXXX, APIC, ID3v1SaveOptions
t = ID3()
t.add(TIT2(encoding=1, text="Bell\x07 and\nbreak"))
t.add(TYER(encoding=0, text="1999"))
t.add(IPLS(encoding=0, people=[["producer", "Ann"]]))
t.add(COMM(encoding=1, lang="eng", desc="note", text="A comment"))
t.add(TXXX(encoding=1, desc="MOOD", text="calm"))
t.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="cover", data=open(sys.argv[2], "rb").read()))
t.save(sys.argv[1], v2_version=3, v1=ID3v1SaveOptions.CREATE)
)",
           {mp3.string(), cover.string()});
    // Read after the tagging, so the comparison at the end covers only what loading and showing
    // the file did.
    const std::string before = ReadFile(mp3);

    const auto rows = ui::ExaminerRows(ui::LoadFileProperties(mp3.string(), false));
    std::vector<QString> captions;
    for (const auto& r : rows)
        captions.push_back(r.Caption);
    // The order matters too: the window is later asked for item 2 as the ID3v2.3 block.
    EXPECT_EQ(captions, (std::vector<QString>{PropText(1), "ID3v1", "ID3v2.3"}));
    const ui::TExaminerRow* v2 = Header(rows, "ID3v2.3");
    ASSERT_NE(v2, nullptr);
    // The count comes from the rows themselves, so extra frames in the file don't break this
    // check.
    EXPECT_EQ(v2->Content, MiscText(28, {static_cast<int>(v2->Children.size())}));
    std::vector<QString> names;
    for (const auto& r : v2->Children)
        names.push_back(r.Name);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "sorted by name";
    // The year under the key it was read as; the people list under its 2.3 name.
    ASSERT_NE(Child(*v2, "TDRC"), nullptr);
    EXPECT_EQ(Child(*v2, "TDRC")->Content, "1999");
    ASSERT_NE(Child(*v2, "IPLS"), nullptr);
    EXPECT_TRUE(Child(*v2, "IPLS")->Content.contains("Ann"));
    const auto* comm = Child(*v2, PropText(14, {"COMM", "note"}));
    ASSERT_NE(comm, nullptr);
    EXPECT_EQ(comm->Content, "A comment");
    EXPECT_EQ(comm->Extended, PropText(15, {"eng"}));
    const auto* apic = Child(*v2, PropText(14, {"APIC", "cover"}));
    ASSERT_NE(apic, nullptr);
    // The size shown is that of the embedded data, which is the cover file byte for byte.
    EXPECT_EQ(apic->Content, PropText(13, {static_cast<long long>(fs::file_size(cover))}));
    EXPECT_EQ(apic->Extended, PropText(16, {"image/jpeg", "Cover (front)"}));
    EXPECT_EQ(apic->Kind, ui::TExaminerRow::rkBinary);
    const ui::TExaminerRow* v1 = Header(rows, "ID3v1");
    ASSERT_NE(v1, nullptr);
    EXPECT_FALSE(v1->Children.empty());

    // The window: control characters stay out of the cells, and the file is not touched.
    ui::TFilePropertiesForm form(nullptr, mp3.string(), false);
    WaitLoaded(form);
    QTreeWidget* tree = form.TagExaminer->Tree;
    // Fatal, because topLevelItem(2) would be null with fewer blocks.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    QTreeWidgetItem* tags = tree->topLevelItem(2);
    for (int i = 0; i < tags->childCount(); ++i)
        for (const QChar c : tags->child(i)->text(1))
            EXPECT_FALSE(c.category() == QChar::Other_Control)
                << tags->child(i)->text(0).toStdString();
    // A header gives its caption alone; a child gives its name, a line break and then the rest.
    tree->setCurrentItem(tags);
    EXPECT_EQ(form.TagExaminer->SelectedText(), "ID3v2.3");
    tree->setCurrentItem(tags->child(0));
    EXPECT_TRUE(form.TagExaminer->SelectedText().startsWith(tags->child(0)->text(0) + "\n"));
    // PicturePage is a stack, which has to show the list here because the tag holds one picture.
    EXPECT_EQ(form.PicturePage->currentWidget(), form.PictureList);
    EXPECT_EQ(form.PictureList->topLevelItemCount(), 1);
    EXPECT_EQ(ReadFile(mp3), before);
}

TEST_F(FileProperties, FlacPicturesAreShownScaledSavedSafelyAndCleanedUp) {
    const fs::path flac = dir / "covers.flac", front = dir / "front.png", back = dir / "back.jpg";
    Flac(flac);
    Image(front, "1000x500", "red");
    Image(back, "64x64", "blue");
    // The second picture has an empty description, for the label check below.
    Python(R"(
import sys
from mutagen.flac import FLAC, Picture
f = FLAC(sys.argv[1])
f["TITLE"] = "Two covers"
for path, kind, mime, desc in ((sys.argv[2], 3, "image/png", "Front"), (sys.argv[3], 4, "image/jpeg", "")):
    p = Picture(); p.type = kind; p.mime = mime; p.desc = desc; p.data = open(path, "rb").read()
    f.add_picture(p)
f.save()
)",
           {flac.string(), front.string(), back.string()});
    const std::string before = ReadFile(flac);

    const auto data = ui::LoadFileProperties(flac.string(), false);
    ASSERT_EQ(data.Pictures.size(), 2u);
    // The longer side is brought down to 128: 1000x500 times 0.128 is 128x64. Width still reports
    // the original 1000.
    EXPECT_EQ(data.Pictures[0].Thumbnail.size(), QSize(128, 64));
    EXPECT_EQ(data.Pictures[0].Width, 1000);
    EXPECT_EQ(data.Pictures[1].Thumbnail.size(), QSize(64, 64)) << "small ones unscaled";
    const auto rows = ui::ExaminerRows(data);
    const ui::TExaminerRow* vc = Header(rows, "Vorbis Comments");
    ASSERT_NE(vc, nullptr);
    const auto* picture = Child(*vc, PropText(14, {"PICTURE", "Front"}));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Extended, PropText(16, {"image/png", "Cover (front)"}));

    // The temp path is expected to end in a separator: parent_path turns "/x/tmp/" into "/x/tmp",
    // which can be compared with a file's parent.
    const fs::path temp = fs::path(ACGlobal().GetTempPath()).lexically_normal().parent_path();
    const fs::path kept = dir / "kept.png", saved = dir / "saved.png";
    WriteFile(kept, "mine");
    std::string viewFile;
    {
        // The last argument, true, opens the window on the pictures page, index 2. The inner scope
        // destroys the window before the check that its temporary file is gone.
        ui::TFilePropertiesForm form(nullptr, flac.string(), true);
        WaitLoaded(form);
        EXPECT_EQ(form.PageControl->currentIndex(), 2);
        ASSERT_EQ(form.PictureList->topLevelItemCount(), 2);
        const auto* second = qobject_cast<QLabel*>(
            form.PictureList->itemWidget(form.PictureList->topLevelItem(1), 1));
        ASSERT_NE(second, nullptr);
        // The label's text is HTML, so the expected message is escaped before the search.
        EXPECT_TRUE(second->text().contains(MiscText(69).toHtmlEscaped())) << "no description";
        viewFile = form.PictureFile(0);
        ASSERT_FALSE(viewFile.empty());
        EXPECT_EQ(fs::path(viewFile).parent_path(), temp);
        EXPECT_EQ(fs::path(viewFile).filename().string().rfind("prop_", 0), 0u);
        EXPECT_EQ(ReadFile(viewFile), ReadFile(front));
        // SavePictureTo returns the error text, and an empty string means success. The false
        // forbids replacing a file.
        EXPECT_FALSE(form.SavePictureTo(0, kept.string(), false).empty());
        EXPECT_EQ(ReadFile(kept), "mine") << "an existing file is never replaced unasked";
        EXPECT_EQ(form.SavePictureTo(0, saved.string(), false), "");
        EXPECT_EQ(ReadFile(saved), ReadFile(front));
    }
    EXPECT_FALSE(fs::exists(viewFile)) << "temporary copies go with the window";
    EXPECT_EQ(ReadFile(flac), before);
}

// A gain is shown only where the file has one: 0 dB is a gain, no tag is none.
TEST_F(FileProperties, OverviewShowsOnlyTheGainsTheFileHas) {
    const fs::path none = dir / "none.flac", track = dir / "track.flac";
    Flac(none);
    Flac(track);
    Python(R"(
import sys
from mutagen.flac import FLAC
f = FLAC(sys.argv[1])
f["REPLAYGAIN_TRACK_GAIN"] = "0.00 dB"
f.save()
)",
           {track.string()});
    // A dash stands for a missing gain. The stored "0.00 dB" is expected as "0 dB", so the number
    // is reformatted and not copied.
    const struct {
        fs::path File;
        const char *Track, *Album;
    } cases[] = {{none, "—", "—"}, {track, "0 dB", "—"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File.filename());
        ui::TFilePropertiesForm form(nullptr, c.File.string(), false);
        WaitLoaded(form);
        EXPECT_EQ(form.TrackGainValue->text(), QString::fromUtf8(c.Track));
        EXPECT_EQ(form.AlbumGainValue->text(), QString::fromUtf8(c.Album));
    }
}

TEST_F(FileProperties, BadInputIsShownWithoutHarm) {
    // Gone before the window opens: names only, no other page.
    {
        ui::TFilePropertiesForm form(nullptr, (dir / "gone.mp3").string(), false);
        WaitLoaded(form);
        EXPECT_EQ(form.FilenameEdit->text(), "gone.mp3");
        // Asks for another page and expects the window to stay on the first.
        form.PageControl->setCurrentIndex(1);
        EXPECT_EQ(form.PageControl->currentIndex(), 0);
        EXPECT_EQ(form.PictureMessage->text(), MiscText(67));
    }
    // A format without pictures.
    {
        MakeWave(dir / "plain.wav", 1);
        ui::TFilePropertiesForm form(nullptr, (dir / "plain.wav").string(), false);
        WaitLoaded(form);
        EXPECT_EQ(form.PictureMessage->text(), MiscText(68));
    }
    // 10,000 fields.
    const fs::path flac = dir / "many.flac";
    Flac(flac);
    // The padded numbers give 10,000 distinct keys, FIELD00000 to FIELD09999.
    Python(R"(
import sys
from mutagen.flac import FLAC
f = FLAC(sys.argv[1])
for i in range(10000):
    f["FIELD%05d" % i] = "value %d" % i
f.save()
)",
           {flac.string()});
    {
        ui::TFilePropertiesForm form(nullptr, flac.string(), false);
        WaitLoaded(form);
        const QTreeWidgetItem* vc = form.TagExaminer->Tree->topLevelItem(1);
        EXPECT_EQ(vc->text(0), "Vorbis Comments");
        // At least, not exactly: rows beyond the fields added here are allowed.
        EXPECT_GE(vc->childCount(), 10000);
    }
    // A 20 MB "picture" that is no image: its facts, without a preview.
    const fs::path mp3 = dir / "noise.mp3";
    MakeLameMp3(mp3, 1);
    // Random bytes under a JPEG type: the type is only what the tag claims, and there is nothing
    // to decode.
    Python(R"(
import sys, os
from mutagen.id3 import ID3, APIC
t = ID3()
t.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="noise", data=os.urandom(20 * 1024 * 1024)))
t.save(sys.argv[1], v2_version=3)
)",
           {mp3.string()});
    ui::TFilePropertiesForm form(nullptr, mp3.string(), false);
    WaitLoaded(form);
    ASSERT_EQ(form.PictureList->topLevelItemCount(), 1);
    EXPECT_TRUE(form.PictureList->topLevelItem(0)->icon(0).isNull());
    // The facts are read as a string from column 1's user data, not from the label. The claimed
    // type still appears, along with message 66.
    const QString facts = form.PictureList->topLevelItem(0)->data(1, Qt::UserRole).toString();
    EXPECT_TRUE(facts.contains("image/jpeg, ")) << facts.toStdString();
    EXPECT_TRUE(facts.contains(MiscText(66))) << facts.toStdString();
}

} // namespace zelvic::test
