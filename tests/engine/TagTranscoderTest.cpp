// The transfer on its own: several values of a field, and the failures that must
// leave the encoder's output as it was and be reported.

#include "engine/TagTranscoder.h"

#include "audiofile/AudioFile.h"
#include "base/FileIO.h"
#include "engine/EncodeSupervisor.h"
#include "engine/EncodeTestSupport.h"
#include "support/TestSupport.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvic {
namespace {

namespace fs = std::filesystem;
using test::Python;
using test::RunChecked;
using test::TempDir;

// The artists and genres of a file as mutagen lists them, "|" between values.
const char* kReadLists = R"(
import sys, mutagen
f = mutagen.File(sys.argv[1])
ext = sys.argv[1].rsplit(".", 1)[1]
keys = {"flac": ("artist", "genre"), "ogg": ("artist", "genre"), "wma": ("Author", "WM/Genre"),
        "m4a": ("\xa9ART", "\xa9gen"), "wv": ("Artist", "Genre"), "mp3": ("TPE1", "TCON")}[ext]
out = []
for k in keys:
    v = f.tags.get(k) if ext != "mp3" else f.tags.get(k).text
    if ext == "wv":
        v = list(v)
    out.append("|".join(str(x) for x in v))
print(";".join(out))
)";

// Four sources go into five outputs each, so 20 pairs run. Each source holds two artists and two
// genres, and a writer that joined them, or kept only the first, would fail the comparison of the
// printed lists.
TEST(TagTranscoder, SeveralValuesOfAFieldStayApartInEveryFormatThatHasLists) {
    TempDir dir;
    const std::string wav = (dir / "tone.wav").string();
    test::MakeWave(wav, 0.5);
    const std::string flac = (dir / "src.flac").string();
    const std::string mp3 = (dir / "src.mp3").string();
    const std::string wma = (dir / "src.wma").string();
    const std::string m4a = (dir / "src.m4a").string();
    RunChecked({"flac", "-s", "-f", "-o", flac, wav});
    RunChecked({"lame", "--quiet", wav, mp3});
    // "-map_metadata -1" keeps FFmpeg from copying metadata of the input, so the artists and
    // genres come from the mutagen script below.
    RunChecked({"ffmpeg", "-v", "error", "-y", "-i", wav, "-map_metadata", "-1", wma});
    RunChecked({"ffmpeg", "-v", "error", "-y", "-i", wav, "-map_metadata", "-1", m4a});
    Python(R"(
import sys
from mutagen.flac import FLAC
from mutagen.id3 import ID3, TPE1, TCON
from mutagen.asf import ASF
from mutagen.mp4 import MP4
f = FLAC(sys.argv[1]); f["ARTIST"] = ["One", "Two"]; f["GENRE"] = ["Jazz", "Rock"]; f.save()
t = ID3(); t.add(TPE1(encoding=3, text=["One", "Two"])); t.add(TCON(encoding=3, text=["Jazz", "Rock"]))
t.save(sys.argv[2], v2_version=4)
f = ASF(sys.argv[3]); f["Author"] = ["One", "Two"]; f["WM/Genre"] = ["Jazz", "Rock"]; f.save()
f = MP4(sys.argv[4]); f["\xa9ART"] = ["One", "Two"]; f["\xa9gen"] = ["Jazz", "Rock"]; f.save()
)",
           {flac, mp3, wma, m4a});
    // A fatal failure inside a called helper ends only that helper. This check stops the test
    // before it transfers from sources that were not made.
    ASSERT_FALSE(HasFatalFailure());

    for (const std::string& source : {flac, mp3, wma, m4a}) {
        for (const char* ext : {"flac", "ogg", "wv", "wma", "m4a"}) {
            SCOPED_TRACE(source + " -> " + ext);
            // The output name depends on the extension alone, so the four sources share it.
            // Encoding again before each transfer replaces the file, otherwise the tags of the
            // previous source could satisfy the check.
            const std::string out = (dir / (std::string("out.") + ext)).string();
            std::vector<std::string> encode;
            if (std::string(ext) == "flac")
                encode = {"flac", "-s", "-f", "-o", out, wav};
            else if (std::string(ext) == "ogg")
                encode = {"oggenc", "-Q", "-o", out, wav};
            else if (std::string(ext) == "wv")
                encode = {"wavpack", "-q", "-y", wav, "-o", out};
            else
                encode = {"ffmpeg", "-v", "error", "-y", "-i", wav, out};
            RunChecked(encode);
            const TTagTransferResult r = TTagTranscoder::TranscodeTags(source, out);
            ASSERT_TRUE(r.Ok) << r.Error;
            // The script joins values with "|" and fields with ";", and print adds the newline:
            // artists One and Two with genres Jazz and Rock give "One|Two;Jazz|Rock".
            EXPECT_EQ(Python(kReadLists, {out}), "One|Two;Jazz|Rock\n");
        }
    }
}

// Runs a table of transfers that must fail, then one that fails because its cache cannot be
// written. Each time the result must carry a telling error and the output must have the same bytes
// as before the call.
TEST(TagTranscoder, AFailedTransferLeavesTheOutputAsTheEncoderWroteIt) {
    TempDir dir;
    const std::string wav = (dir / "tone.wav").string();
    test::MakeWave(wav, 0.5);
    const std::string source = (dir / "src.flac").string();
    RunChecked({"flac", "-s", "-f", "-o", source, wav});
    // The title gives the source something to carry, so an unchanged output cannot be explained by
    // a source without tags.
    Python("import sys\nfrom mutagen.flac import FLAC\nf = FLAC(sys.argv[1]); f['TITLE'] = 'T'; "
           "f.save()",
           {source});
    // One failing transfer: the two paths handed to TranscodeTags, and a piece of text its error
    // has to contain. Name only labels the trace.
    struct TCase {
        const char* Name;
        std::string Source;
        std::string Output;
        const char* Why; // in the error
    };
    // A copy of the WAV file under a FLAC name: the extension promises one format and the content
    // is another.
    const std::string notFlac = (dir / "not.flac").string();
    fs::copy_file(wav, notFlac);
    const fs::path locked = dir / "locked";
    fs::create_directories(locked);
    const std::string inLocked = (locked / "out.ogg").string();
    // The file has to be encoded before the folder becomes 0555, since a folder without write
    // permission takes no new entries. The output itself keeps its own permissions, so only the
    // folder stands in the way.
    RunChecked({"oggenc", "-Q", "-o", inLocked, wav});
    ::chmod(locked.c_str(), 0555);
    // Used twice: as the output for the missing source, and again for the cache that cannot be
    // written. That works because the first transfer must leave it unchanged.
    const std::string plain = (dir / "plain.ogg").string();
    RunChecked({"oggenc", "-Q", "-o", plain, wav});
    std::vector<TCase> cases = {
        {"source missing", (dir / "gone.flac").string(), plain, "could not be read"},
        {"output not what its name says", source, notFlac, "not.flac"},
    };
    // Permissions do not hold back the superuser.
    if (::geteuid() != 0)
        cases.push_back({"folder of the output read-only", source, inLocked, "locked"});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Read anew for each case and before the call, so the comparison covers this one transfer
        // only.
        const std::string before = test::ReadFile(c.Output);
        const TTagTransferResult r = TTagTranscoder::TranscodeTags(c.Source, c.Output);
        EXPECT_FALSE(r.Ok);
        EXPECT_NE(r.Error.find(c.Why), std::string::npos) << r.Error;
        EXPECT_EQ(test::ReadFile(c.Output), before) << "the encoder's output stays";
    }
    ::chmod(locked.c_str(), 0755);
    // The caches are made beside the output and go, whatever failed.
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        EXPECT_NE(e.path().extension(), ".ID32") << e.path();

    // A cache that cannot be written (here: no file may grow past a few bytes) fails
    // the transfer only.
    const std::string before = test::ReadFile(plain);
    // By default SIGXFSZ ends the process when a write passes the file size limit. Ignored, it
    // lets the write fail with an error that the transfer can report.
    const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Starting from the old limits keeps the hard limit as it is. Only the soft one drops, to 16
    // bytes, so even an ordinary user may raise it again afterwards.
    struct rlimit tiny = old;
    tiny.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    // The limit holds for the whole process, so the result is only stored here. The checks wait
    // until limit and signal handler are back, because reporting a failure may itself write to a
    // file.
    const TTagTransferResult r = TTagTranscoder::TranscodeTags(source, plain);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Error.find("cache could not be written"), std::string::npos) << r.Error;
    EXPECT_EQ(test::ReadFile(plain), before);
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        EXPECT_NE(e.path().extension(), ".ID32") << e.path();
}

// Encodes wav into out with the encoder of out's extension.
void Encode(const std::string& wav, const std::string& out) {
    // extension() includes the dot, hence ".flac" and not "flac". Extensions without a branch of
    // their own, such as ".m4a" and ".wma", go to FFmpeg, which picks the format from the output
    // name.
    const std::string ext = fs::path(out).extension().string();
    if (ext == ".flac")
        RunChecked({"flac", "-s", "-f", "-o", out, wav});
    else if (ext == ".ogg")
        RunChecked({"oggenc", "-Q", "-o", out, wav});
    else if (ext == ".wv")
        RunChecked({"wavpack", "-q", "-y", wav, "-o", out});
    else if (ext == ".mpc")
        RunChecked({"mpcenc", "--silent", "--overwrite", wav, out});
    else if (ext == ".mp3")
        RunChecked({"lame", "--quiet", wav, out});
    else if (ext == ".wav")
        fs::copy_file(wav, out, fs::copy_options::overwrite_existing);
    else
        RunChecked({"ffmpeg", "-v", "error", "-y", "-i", wav, out});
}

// A folder with a short tone, whose "tmp" folder takes the caches while it lives.
struct TTransferFolder {
    // Members are initialised in the order they are declared, and both temp and wav are built from
    // dir, so dir must stay first. It is also destroyed last.
    TempDir dir;
    fs::path temp = dir / "tmp";
    std::string wav = (dir / "tone.wav").string();
    // The folder is created before TMPDIR points to it. The variable belongs to the whole process,
    // so anything that asks for the temporary folder during the test gets this one.
    TTransferFolder() {
        fs::create_directories(temp);
        ::setenv("TMPDIR", temp.c_str(), 1);
        test::MakeWave(wav, 0.5);
    }
    // The body of a destructor runs before the members go, so TMPDIR is unset before dir is
    // destroyed.
    ~TTransferFolder() { ::unsetenv("TMPDIR"); }
};

// WavPack outputs take the source's ID3v1 tag behind their APEv2 tag, through
// an APEv2 cache that is gone afterwards; the audio stays as encoded.
TEST(TagTranscoder, APEv2OutputsHoldTheTagsOfTheSourceWithoutAnID3v1TagBehind) {
    TTransferFolder folder;
    const TempDir& dir = folder.dir;
    const fs::path& temp = folder.temp;
    const std::string& wav = folder.wav;
    // The two MP3 files differ only in the v1 argument of mutagen's save: 2 writes an ID3v1 tag at
    // the end of the file, 0 leaves the file without one.
    const std::string withV1 = (dir / "v1.mp3").string();
    const std::string withoutV1 = (dir / "v2.mp3").string();
    Encode(wav, withV1);
    Encode(wav, withoutV1);
    Python(R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1
for name, v1 in ((sys.argv[1], 2), (sys.argv[2], 0)):
    t = ID3(); t.add(TIT2(encoding=3, text="Song")); t.add(TPE1(encoding=3, text="Band"))
    t.save(name, v1=v1)
)",
           {withV1, withoutV1});
    // Title and artist of the APEv2 tag, and the title of an ID3v1 tag ending the file.
    const char* read = R"(
import sys
from mutagen.apev2 import APEv2
t = APEv2(sys.argv[1])
data = open(sys.argv[1], "rb").read()
v1 = data[-125:-95].rstrip(b"\0").decode() if data[-128:-125] == b"TAG" else "-"
print(str(t["Title"]), str(t["Artist"]), v1)
)";
    // Both sources must give the same line, "Song Band -": title and artist from the APEv2 tag,
    // and "-" because the last 128 bytes do not start with "TAG". An ID3v1 tag in the source must
    // therefore not reach the end of the output.
    for (const char* ext : {".wv", ".mpc"}) {
        for (const std::string& source : {withV1, withoutV1}) {
            SCOPED_TRACE(source + " -> " + ext);
            const std::string out = (dir / (std::string("out") + ext)).string();
            Encode(wav, out);
            // Decoded before the transfer, as the reference for the samples after it.
            const std::string audio = test::DecodePcm(out);
            const TTagTransferResult r = TTagTranscoder::TranscodeTags(source, out);
            ASSERT_TRUE(r.Ok) << r.Error;
            // FFmpeg would decode an ID3v1 tag behind the APEv2 tag as audio
            // (Musepack) or report a broken block (WavPack).
            EXPECT_EQ(Python(read, {out}), "Song Band -\n");
            std::string errors;
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole PCM buffers.
            // The decoder's messages are collected too, since a stray tag can cause complaints
            // even where the samples match.
            EXPECT_TRUE(test::DecodePcm(out, &errors) == audio) << "the audio stays as encoded";
            EXPECT_EQ(errors, "");
            // Checked after each transfer, so a leftover cache is reported under the pair that
            // made it.
            EXPECT_TRUE(fs::is_empty(temp)) << "caches left behind";
        }
    }
}

// Merging an ID3v1 cache fills only what the file's tags leave empty.
TEST(TagTranscoder, MergingAnID3v1CacheFillsOnlyEmptyProperties) {
    TempDir dir;
    const std::string cache = (dir / "c.ID31").string();
    // The cache is written from a file object with title, artist, year and track. The object it is
    // merged into has only a title, so one field collides and three are empty.
    TQFDAudioFile from;
    from.SetForceSaveContentsFromID3v2(true);
    from.SetTitle("Cached title");
    from.SetArtist("Cached artist");
    from.SetReleaseDate({.Year = 1999});
    from.SetCurrentTrack(7);
    from.SaveID3v1CacheAsFile(cache, false, false);

    TQFDAudioFile into;
    into.SetForceSaveContentsFromID3v2(true);
    into.SetTitle("Own title");
    into.MergeID3v1CacheFile(cache);
    EXPECT_EQ(into.GetTitle(), "Own title");
    EXPECT_EQ(into.GetArtist(), "Cached artist");
    EXPECT_EQ(into.GetReleaseDate().Year, 1999);
    EXPECT_EQ(into.GetCurrentTrack(), 7);
    // A missing cache is reported by an exception, unlike TranscodeTags, which returns its
    // failures in Ok and Error.
    EXPECT_THROW(into.MergeID3v1CacheFile((dir / "gone.ID31").string()), std::exception);
}

// Every writer refuses a read-only output unless read-only files are ignored,
// and an output whose disc is nearly full; the output is never lost.
TEST(TagTranscoder, AReadOnlyOutputOrAFullDiscKeepsWhatTheEncoderWrote) {
    // Each format goes through three stages: a read-only output that is refused, the same output
    // written with read-only files ignored, and a fresh encode refused for lack of space.
    TTransferFolder folder;
    const TempDir& dir = folder.dir;
    const fs::path& temp = folder.temp;
    const std::string& wav = folder.wav;
    const std::string source = (dir / "src.flac").string();
    Encode(wav, source);
    Python("import sys\nfrom mutagen.flac import FLAC\nf = FLAC(sys.argv[1]); f['TITLE'] = 'T'; "
           "f.save()",
           {source});
    TQFDAudioFile src;
    ASSERT_TRUE(src.LoadFromFile(source));
    // The title of a FLAC file sits in its Vorbis comments, so it is remapped before the object is
    // saved as an ID3v2 cache.
    src.RemapTagContentsToID3v2();
    const std::string cache = (temp / "model.ID32").string();
    // A failed transfer leaves no cache of its own anywhere.
    auto leftCaches = [&] {
        // The walk starts at dir and so covers both places a cache could be, beside the output and
        // in the temporary folder below it. The test's own model cache is left out.
        std::vector<std::string> left;
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (const auto x = e.path().extension();
                (x == ".ID32" || x == ".ID31" || x == ".L32" || x == ".ape2") && e.path() != cache)
                left.push_back(e.path().filename().string());
        // Returning names instead of a count makes a failed comparison with the empty list show
        // which caches stayed.
        return left;
    };

    for (const char* ext : {".mp3", ".flac", ".ogg", ".wav", ".m4a", ".wma", ".wv"}) {
        SCOPED_TRACE(ext);
        const std::string out = (dir / (std::string("out") + ext)).string();
        Encode(wav, out);
        // Not const, because the output is encoded a second time below and its bytes are taken
        // again.
        std::string encoded = test::ReadFile(out);

        ::chmod(out.c_str(), 0444);
        TTagTransferResult r = TTagTranscoder::TranscodeTags(source, out);
        EXPECT_FALSE(r.Ok);
        EXPECT_NE(r.Error.find("read-only"), std::string::npos) << r.Error;
        EXPECT_TRUE(test::ReadFile(out) == encoded) << "the encoder's output stays";
        EXPECT_EQ(leftCaches(), std::vector<std::string>{});

        // Ignoring read-only files writes the tags and leaves the file read-only.
        src.SaveID3v2CacheAsFile(cache, true);
        // The last argument is what lets this write pass where the transfer above was refused. The
        // cache is saved anew for each format, since a successful write deletes it.
        std::string error;
        EXPECT_TRUE(
            TThrededTagUpdateManager::ApplyCachedTags(out, cache, "", "", false, true, &error))
            << error;
        EXPECT_FALSE(test::ReadFile(out) == encoded) << "tags written";
        // A writer that puts a new file in place of the old one must give it the old mode, 0444
        // here. The mask drops everything but the permission bits.
        EXPECT_EQ(fs::status(out).permissions() & fs::perms::all, fs::perms(0444));
        EXPECT_FALSE(fs::exists(cache)) << "the caches of a write are deleted";

        ::chmod(out.c_str(), 0644);
        // Encoding again removes the tags of the forced write, and needs the write permission
        // restored just before. The reference bytes are read again too, as two encodes need not be
        // identical: Ogg streams, for example, can carry random serial numbers.
        Encode(wav, out);
        encoded = test::ReadFile(out);
        // Reports 5 × 1,048,576 = 5,242,880 free bytes with a successful status, so no disc has to
        // be filled. The writers must refuse while that much is still free.
        SetAvailableBytesProbe([](const std::string&, uint64_t& bytes) {
            bytes = 5u << 20;
            return TFileStatus{};
        });
        r = TTagTranscoder::TranscodeTags(source, out);
        // The probe is taken out before the checks, because the next format's forced write has to
        // succeed and must not meet the pretended shortage.
        SetAvailableBytesProbe({});
        EXPECT_FALSE(r.Ok);
        EXPECT_NE(r.Error.find("free space"), std::string::npos) << r.Error;
        EXPECT_TRUE(test::ReadFile(out) == encoded) << "the encoder's output stays";
        EXPECT_EQ(leftCaches(), std::vector<std::string>{});
        fs::remove(out);
        for (const auto& e : fs::directory_iterator(temp))
            fs::remove(e.path());
    }
}

// The tag transfer is replaced by one that throws. The file must still count as converted, and the
// exception's text must turn up among the tag failures.
TEST(TagTranscoder, ARunListsTheFilesWhoseTagsWereNotCarriedAndStillConvertsThem) {
    TempDir dir;
    const fs::path src = dir / "src";
    fs::create_directories(src);
    test::MakeWave(src / "a.wav", 0.5);
    TToolFileList list;
    list.AddFile((src / "a.wav").string(), -1, false);
    fs::create_directories(dir / "out");
    TEncodeSupervisor run(test::MakeJob(emToFLAC, list, (dir / "out").string() + "/"),
                          TEncodeFolders{dir.path().string(), ""});
    // The return type has to be spelled out: the body only throws, so the compiler would deduce
    // void.
    run.SetTagTransfer([](const std::string&, const std::string&) -> std::vector<std::string> {
        throw std::runtime_error("disc full");
    });
    run.Start();
    // Counts and lists are read only after Wait, when the run has finished.
    run.Wait();
    ASSERT_EQ(run.ConvertedCount(), 1u)
        << (run.ErrorFileList().empty() ? "" : run.ErrorFileList()[0].Error);
    // ASSERT, not EXPECT, because the lines below index element 0, which does not exist in an
    // empty list.
    ASSERT_EQ(run.TagFailures().size(), 1u);
    // The failure is listed under the source file, not under the converted output.
    EXPECT_EQ(run.TagFailures()[0].Filename, (src / "a.wav").string());
    EXPECT_EQ(run.TagFailures()[0].Error, "disc full");
}

// An MP3 of an older version keeps fields in TXXX frames of its own; its MP3
// output has them where every reader looks, once.
TEST(TagTranscoder, MP3OutputsMoveTheFieldsOfOlderVersionsToTheStandardFrames) {
    TTransferFolder folder;
    const std::string source = (folder.dir / "old.mp3").string();
    const std::string out = (folder.dir / "out.mp3").string();
    Encode(folder.wav, source);
    Encode(folder.wav, out);
    Python(R"(
import sys
from mutagen.id3 import ID3, TPE2, TXXX
t = ID3()
for desc, text in (("AlbumArtist", "Album Artist"), ("Comment", "A comment"),
                   ("#Zelvic Album Artist Sort Order", "Sort"), ("Catalog Number", "CAT-1"),
                   ("ARTISTS", "Picard's list")):
    t.add(TXXX(encoding=3, desc=desc, text=text))
t.add(TPE2(encoding=3, text="Band"))
t.save(sys.argv[1], v2_version=3)
)",
           {source});
    ASSERT_TRUE(TTagTranscoder::TranscodeTags(source, out).Ok);
    // "Album Artist" from the old TXXX frame wins over "Band" in TPE2. The comment moves to COMM,
    // the sort order to TSO2, and "Catalog Number" becomes CATALOGNUMBER. Listing the TXXX keys
    // proves the old frames are gone: of five, only ARTISTS, which stays as it was, and the
    // renamed one are left.
    EXPECT_EQ(Python(R"(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
comments = [str(c.text[0]) for c in t.getall("COMM") if not c.desc]
print(t["TPE2"].text[0], comments, t["TSO2"].text[0], t["TXXX:CATALOGNUMBER"].text[0],
      sorted(k for k in t.keys() if k.startswith("TXXX")))
)",
                     {out}),
              "Album Artist ['A comment'] Sort CAT-1 ['TXXX:ARTISTS', 'TXXX:CATALOGNUMBER']\n");
}

// Clearing removes the tags it is asked to remove and keeps the audio and
// everything else; a file without tags is not written at all.
TEST(TagTranscoder, ClearingTagsKeepsTheAudioAndWhatIsNotCleared) {
    TTransferFolder folder;
    const TempDir& dir = folder.dir;
    const std::string tool = std::string(ZELVIC_SOURCE_DIR) + "/tests/engine/transfer_tool.py";
    // The names of the typical set that are still there.
    const char* left = R"(
import json, subprocess, sys
r = subprocess.run([sys.executable, sys.argv[1], "dump", sys.argv[2]], capture_output=True)
d = json.loads(r.stdout) if r.returncode == 0 else {}  # no tag at all
print(" ".join(sorted(k for k, v in d.items() if v)))
)";
    // FLAC keeps replay gain and pictures: every field of the typical set is
    // one the program knows, totals and identifiers included.
    const std::pair<const char*, const char*> cases[] = {
        {".mp3", "\n"}, {".wv", "\n"},  {".flac", "cover rg_gain rg_peak\n"},
        {".ogg", "\n"}, {".m4a", "\n"}, {".wma", "\n"},
        {".wav", "\n"},
    };
    for (const auto& [ext, expected] : cases) {
        SCOPED_TRACE(ext);
        const std::string out = (dir / (std::string("out") + ext)).string();
        Encode(folder.wav, out);
        // Taken before tagging, so the later comparison covers both adding the tags and clearing
        // them.
        const std::string audio = test::DecodePcm(out);
        RunChecked({"/usr/bin/python3", tool, "tag", out});
        TQFDAudioFile().ClearTags(out, {});
        // The script prints the surviving names in sorted order. With nothing left, or no tag to
        // dump, it prints just the newline, hence "\n".
        EXPECT_EQ(Python(left, {tool, out}), expected);
        EXPECT_TRUE(test::DecodePcm(out) == audio) << "the audio stays";
        const std::string cleared = test::ReadFile(out);
        // Equal bytes alone would not reveal a file rewritten with the same content. The
        // modification time does, so it is noted before the second clearing.
        const auto time = fs::last_write_time(out);
        TQFDAudioFile().ClearTags(out, {});
        EXPECT_TRUE(test::ReadFile(out) == cleared);
        EXPECT_EQ(fs::last_write_time(out), time) << "nothing left to clear: not written";
    }

    // Only the ID3v1 tag of an MP3 file: its ID3v2 tag stays as it was.
    const std::string mp3 = (dir / "both.mp3").string();
    // This file gets both kinds of tag, ID3v2 at the front and ID3v1 at the end, so that clearing
    // one can be told from clearing both.
    Encode(folder.wav, mp3);
    Python("import sys\nfrom mutagen.id3 import ID3, TIT2\nt = ID3(); "
           "t.add(TIT2(encoding=3, text='Song')); t.save(sys.argv[1], v1=2)",
           {mp3});
    const std::string before = test::ReadFile(mp3);
    TQFDAudioFile().ClearTags(mp3, {.ID3v2 = false});
    const std::string after = test::ReadFile(mp3);
    // An ID3v1 tag is always the last 128 bytes. A file of 10,000 bytes must shrink to 9,872, and
    // those must equal the first 9,872 bytes from before, which covers the ID3v2 tag and the audio
    // at once.
    EXPECT_EQ(after.size(), before.size() - 128);
    EXPECT_TRUE(after == before.substr(0, before.size() - 128));
}

} // namespace
} // namespace zelvic
