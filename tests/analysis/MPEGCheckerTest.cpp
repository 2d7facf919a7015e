/*
 * Checks the MPEG scan on streams whose damage is planted at known places. A test glues or alters
 * bytes from the shared sources, writes them to a temporary folder and has a fresh checker scan
 * them; the findings are copied into one plain value and compared with the planted offsets. Frame
 * positions and counts come from ffprobe, so the checker is not measured against itself. Other
 * tests compare a scan in one stretch with a scan in two, or reach past four gigabytes with sparse
 * files.
 */
#include "analysis/AnalysisFixtures.h"
#include "analysis/MPEGCheckerObject.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zelvic;
using namespace zelvic::test;

namespace {

// Holds the findings by value, so that they can be compared after the checker and the scanned file
// are gone. The defaults are those of a file in which nothing was found.
struct TChecked {
    std::string Text;
    TQualityRating Rating = qrNotScanned;
    uint64_t SyncErrors = 0;
    std::vector<TMPEGSyncError> Errors;
    bool Complete = false;
    bool BadLeadingData = false;
    uint64_t LeadingBytes = 0;
    bool WAVEHeader = false;
    bool IncorrectVBR = false;
    bool VBRNotDetected = false;
    bool NullFile = false;
    int64_t Syncs = 0;
    uint64_t Start = 0;
    std::string Version;
    std::string Report;
    std::vector<uint64_t> CRCErrors;
    TMPEGCheckerObject::TScanSplit Split = TMPEGCheckerObject::TScanSplit::None;
};

// A split size of 0 keeps the scan in one stretch, and 1 makes even the small test files scan in
// two; TChecked::Split tells which happened.
TChecked CheckFile(const fs::path& file,
                   uint64_t splitSize = TMPEGCheckerObject::kDefaultSplitSize) {
    TMPEGCheckerObject checker;
    // Must come before CheckMPEG, whose scan it governs.
    checker.SetSplitSize(splitSize);
    TBitrateItem item;
    TChecked c;
    c.Text = checker.CheckMPEG(file.string(), &item, false);
    c.Rating = checker.Rating();
    c.SyncErrors = checker.SyncErrors();
    c.Errors = checker.SyncErrorList();
    c.Complete = checker.IsComplete();
    c.BadLeadingData = checker.BadLeadingData();
    c.LeadingBytes = checker.LeadingBytes();
    c.WAVEHeader = checker.HasLeadingWAVEHeader();
    c.IncorrectVBR = checker.IncorrectVBR();
    c.VBRNotDetected = checker.IsVBRButNotDetected();
    c.NullFile = checker.NullFile();
    c.Syncs = checker.SyncsRead();
    c.Start = checker.MPEGStart();
    c.Version = checker.MPEGInfo().MPEGVersion();
    c.Report = checker.ExtractReport();
    c.CRCErrors = checker.CRCErrorList();
    c.Split = checker.LastSplit();
    return c;
}

// The temporary folder lasts until the return, by which time the scan is over and its findings are
// copied.
TChecked CheckBytes(const std::string& bytes, const std::string& name = "file.mp3") {
    TempDir dir;
    WriteFile(dir / name, bytes);
    return CheckFile(dir / name);
}

// Plain ASCII has no 0xFF byte, with which an MPEG sync word begins, so no frame header can turn
// up inside the junk.
const std::string kJunk = "This is no audio at all. ";

// Gives exactly size bytes: whole copies of the 25-byte text are added until there are enough,
// then the surplus is cut. Junk(300) is twelve copies, Junk(0) is empty.
std::string Junk(size_t size) {
    std::string s;
    while (s.size() < size)
        s += kJunk;
    s.resize(size);
    return s;
}

// The parts add up to the fixed 128 bytes of an ID3v1 tag: 3 for "TAG", three texts of 30, 4 for
// the year, 30 for the comment and 1 for the genre. A reader looks for it 128 bytes before the
// end, so it must be appended last.
std::string ID3v1Bytes() {
    std::string tag = "TAG" + std::string(30, 'T') + std::string(30, 'A') + std::string(30, 'L');
    tag += "2024" + std::string(30, '\0');
    tag += '\x0c';
    return tag;
}

} // namespace

TEST(MPEGChecker, CleanFilesAreGoodAndCountTheFramesFFprobeReads) {
    const auto& s = AnalysisSources();
    TempDir dir;
    MakeLameMp3(dir / "tagged.mp3", 3.0, {"--tt", "Tïtle", "--ta", "Artist", "--add-id3v2"});
    struct {
        const char* name;
        std::string bytes;
        bool infoFrame;
    } cases[] = {{"cbr", s.Cbr, true},
                 {"cbr without Info frame", s.CbrNoInfo, false},
                 {"vbr", s.Vbr, true},
                 {"ID3v2 and ID3v1", ReadFile(dir / "tagged.mp3"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "x.mp3", c.bytes);
        const TChecked r = CheckFile(dir / "x.mp3");
        EXPECT_EQ(r.Rating, qrGood);
        EXPECT_EQ(r.Text, "Good");
        EXPECT_EQ(r.SyncErrors, 0u);
        EXPECT_TRUE(r.Complete);
        EXPECT_FALSE(r.IncorrectVBR);
        EXPECT_FALSE(r.VBRNotDetected);
        // The checker counts the Xing or Info frame as a sync, while ffprobe does not count it as
        // audio; one is taken off where the case has such a frame.
        EXPECT_EQ(uint64_t(r.Syncs) - (c.infoFrame ? 1 : 0), FFprobeFrameCount(dir / "x.mp3"));
        EXPECT_EQ(r.Version, "MPEG 1");
    }
    const TChecked tagged = CheckFile(dir / "tagged.mp3");
    EXPECT_NE(tagged.Report.find("<ID3v1 value=\"1\" size=\"128\"/>"), std::string::npos);
    EXPECT_NE(tagged.Report.find("<ID3v2 value=\"1\""), std::string::npos);
    // Tags an MP3 could carry but this one does not are reported absent.
    WriteFile(dir / "x.mp3", s.Cbr);
    const std::string plain = CheckFile(dir / "x.mp3").Report;
    // The whole element is matched, so an absent tag must still be listed, with value and size
    // both 0.
    for (const char* tag : {"ID3v1", "ID3v2", "L3v2", "APE2"})
        EXPECT_NE(plain.find("<" + std::string(tag) + " value=\"0\" size=\"0\"/>"),
                  std::string::npos)
            << tag;
}

TEST(MPEGChecker, FindsDamageWhereItIs) {
    const std::string& clean = AnalysisSources().CbrNoInfo;
    TempDir dir;
    WriteFile(dir / "clean.mp3", clean);
    const std::vector<uint64_t> frames = PacketOffsets(dir / "clean.mp3");
    // Frames up to number 100 are used as indexes below; a short list must stop the test here.
    ASSERT_GT(frames.size(), 150u);

    // Three stretches of junk at frame boundaries: each found where it starts.
    std::string three = clean;
    const uint64_t at[] = {frames[20], frames[60], frames[100]};
    // Inserting from the back keeps the smaller offsets valid. In the finished stream the first
    // stretch lies at at[0], the second is moved by the 300 bytes before it and the third by 600,
    // which is what the checks below add.
    for (int i = 2; i >= 0; --i)
        three.insert(at[i], Junk(300));
    const TChecked r3 = CheckBytes(three);
    ASSERT_EQ(r3.SyncErrors, 3u);
    EXPECT_EQ(r3.Errors[0].Offset, at[0]);
    EXPECT_EQ(r3.Errors[1].Offset, at[1] + 300);
    EXPECT_EQ(r3.Errors[2].Offset, at[2] + 600);
    EXPECT_EQ(r3.Errors[0].Score, "low");
    EXPECT_EQ(r3.Errors[1].Score, "medium");
    EXPECT_EQ(r3.Errors[2].Score, "medium");
    // Three losses of sync make the file poor; the single one in the next case makes it medium.
    EXPECT_EQ(r3.Rating, qrPoor);
    EXPECT_TRUE(r3.Complete);

    // Junk behind the last frame.
    const TChecked tail = CheckBytes(clean + Junk(1000));
    ASSERT_EQ(tail.SyncErrors, 1u);
    // The loss is placed at the first byte behind the last whole frame, not where the junk ends.
    EXPECT_EQ(tail.Errors[0].Offset, clean.size());
    EXPECT_EQ(tail.Rating, qrMedium);

    // A last frame cut short.
    const TChecked cut = CheckBytes(clean.substr(0, clean.size() - 100));
    // At 128 kbit/s an MPEG 1 Layer III frame has at least 384 bytes, so taking 100 leaves the
    // last header in place. Sync is not lost; only the completeness suffers.
    EXPECT_EQ(cut.SyncErrors, 0u);
    EXPECT_FALSE(cut.Complete);
    EXPECT_EQ(cut.Rating, qrMedium);
    EXPECT_NE(cut.Report.find("<CompleteFile value=\"0\"/>"), std::string::npos);
    EXPECT_NE(cut.Report.find("<BadLastFrame value=\"1\"/>"), std::string::npos);
}

// A large file is scanned while its pages are mapped ahead of the scan and dropped
// behind it: what the scan finds must not depend on that.
TEST(MPEGChecker, LargeFilesFindTheSameAsSmallOnes) {
    const std::string& clean = AnalysisSources().CbrNoInfo;
    TempDir dir;
    WriteFile(dir / "clean.mp3", clean);
    const std::vector<uint64_t> frames = PacketOffsets(dir / "clean.mp3");
    // The sync count of a single copy, from which the count of the large file is worked out below.
    const int64_t syncs = CheckFile(dir / "clean.mp3").Syncs;
    std::string big;
    // The added copy makes up for the division rounding down, so the stream is larger than 40 MiB
    // whatever the size of the source.
    const size_t copies = (size_t(40) << 20) / clean.size() + 1;
    for (size_t i = 0; i < copies; ++i)
        big += clean;
    // Junk early, in the middle and near the end, where earlier pages have been dropped.
    const uint64_t at[] = {frames[10], (copies / 2) * clean.size() + frames[30],
                           (copies - 1) * clean.size() + frames[50]};
    // From the back again, so that the offsets taken in the clean stream still hold at each
    // insertion.
    for (int i = 2; i >= 0; --i)
        big.insert(at[i], Junk(300));
    const TChecked r = CheckBytes(big);
    ASSERT_EQ(r.SyncErrors, 3u);
    EXPECT_EQ(r.Errors[0].Offset, at[0]);
    EXPECT_EQ(r.Errors[1].Offset, at[1] + 300);
    EXPECT_EQ(r.Errors[2].Offset, at[2] + 600);
    // The copies join at frame boundaries and the junk is inserted between frames, so no frame is
    // lost and none is added.
    EXPECT_EQ(r.Syncs, syncs * int64_t(copies));
    EXPECT_TRUE(r.Complete);
}

// A stream scanned in two stretches side by side must give the report of one
// scan, whether the first stretch meets the second or has to go on alone.
TEST(MPEGChecker, ScanInTwoStretchesFindsWhatOneFinds) {
    using TSplit = TMPEGCheckerObject::TScanSplit;
    const TAnalysisSources& src = AnalysisSources();
    std::string cbr;
    for (int i = 0; i < 8; ++i)
        cbr += src.CbrNoInfo;
    // Places are fractions of the clean stream's length, not of the growing copy. Sorting through
    // the reverse iterators puts the largest first, so one insertion does not move the places
    // still to come. Most of them fall inside a frame, not on a boundary.
    const auto junkAt = [&](std::vector<double> fractions) {
        std::string bytes = cbr;
        std::sort(fractions.rbegin(), fractions.rend());
        for (const double f : fractions)
            bytes.insert(static_cast<size_t>(f * double(cbr.size())), Junk(300));
        return bytes;
    };
    // 320 kbit/s frames whose payload holds a run of 32 kbit/s frames: where the
    // second stretch starts on that run, the first never arrives there.
    const auto frameHeader = [](char rate) { return std::string{'\xFF', '\xFB', rate, '\xC0'}; };
    // The outer header announces 320 kbit/s at 32 kHz, a frame of 144 * 320000 / 32000 = 1440
    // bytes. The inner ones announce 32 kbit/s, which gives 144 bytes: 4 of header and 140 of
    // zeros. Nine of them end at 4 + 9 * 144 = 1300, and the resize fills the rest of the outer
    // frame.
    std::string fake = frameHeader('\xE8');
    for (int i = 0; i < 9; ++i)
        fake += frameHeader('\x18') + std::string(140, '\0');
    fake.resize(1440, '\0');
    std::string nested;
    for (int i = 0; i < 200; ++i)
        nested += fake;

    TempDir dir;
    const fs::path layer2 = dir / "layer2.mp3";
    MakeWave(dir / "in.wav", 4.0);
    ASSERT_EQ(RunProcess({"twolame", "--quiet", "-p", "-b", "192", (dir / "in.wav").string(),
                          layer2.string()})
                  .exitCode,
              0);
    std::string crc = ReadFile(layer2);
    const std::vector<uint64_t> l2frames = PacketOffsets(layer2);
    // One frame at a quarter and one at three quarters, so that both stretches have a CRC error to
    // find. Byte 6 is the first behind the 4-byte header and the 2-byte CRC; it is covered by the
    // CRC, and changing it leaves the sync word alone.
    for (const size_t i : {l2frames.size() / 4, l2frames.size() * 3 / 4})
        crc[l2frames[i] + 6] = static_cast<char>(crc[l2frames[i] + 6] ^ 0x10);

    // Other streams glued in: mono frames, 48 kHz frames, frames at 320 kbit/s.
    std::string half;
    for (int i = 0; i < 4; ++i)
        half += src.CbrNoInfo;
    MakeLameMp3(dir / "mono.mp3", 2.0, {"-t", "-m", "m"});
    MakeLameMp3(dir / "48.mp3", 2.0, {"-t", "--resample", "48"});
    MakeLameMp3(dir / "320.mp3", 0.2, {"-t", "-b", "320"});

    // The first three cases are used again by index after the loop, so new ones belong behind
    // them.
    struct {
        std::string name;
        std::string bytes;
    } cases[] = {
        {"mono in the middle", half + ReadFile(dir / "mono.mp3") + half},
        {"48 kHz in the middle", half + ReadFile(dir / "48.mp3") + half},
        {"320 kbit/s frames in both halves",
         src.CbrNoInfo + ReadFile(dir / "320.mp3") + half + ReadFile(dir / "320.mp3") + half},
        {"clean", cbr},
        {"Info frame first", src.Cbr + cbr},
        {"VBR with a Xing header", src.Vbr + src.VbrNoXing + src.VbrNoXing},
        {"junk in both halves", junkAt({0.2, 0.8})},
        {"junk around the middle", junkAt({0.45, 0.5, 0.52, 0.55})},
        {"cut last frame", cbr.substr(0, cbr.size() - 100)},
        {"CRC errors in both halves", crc},
    };
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& c : cases)
        all.emplace_back(c.name, c.bytes);
    // Junk at the end moves the middle through the frames.
    for (size_t junk = 0; junk < 3000; junk += 300)
        all.emplace_back("frames in frames, " + std::to_string(junk) + " bytes of junk at the end",
                         nested + Junk(junk));

    std::set<TSplit> seen;
    for (const auto& [name, bytes] : all) {
        SCOPED_TRACE(name);
        WriteFile(dir / "file.mp3", bytes);
        // The same file is scanned both times, so the two reports can be compared as whole
        // strings, file name included.
        const TChecked one = CheckFile(dir / "file.mp3", 0);
        const TChecked two = CheckFile(dir / "file.mp3", 1);
        EXPECT_EQ(one.Split, TSplit::None);
        EXPECT_NE(two.Split, TSplit::None);
        seen.insert(two.Split);
        EXPECT_EQ(two.Report, one.Report);
        EXPECT_EQ(two.Syncs, one.Syncs);
        EXPECT_EQ(two.SyncErrors, one.SyncErrors);
        // The sizes must agree before the loop below uses one index for both lists.
        ASSERT_EQ(two.Errors.size(), one.Errors.size());
        for (size_t i = 0; i < one.Errors.size(); ++i)
            EXPECT_EQ(two.Errors[i].Offset, one.Errors[i].Offset);
        EXPECT_EQ(two.CRCErrors, one.CRCErrors);
        EXPECT_EQ(two.Complete, one.Complete);
        EXPECT_EQ(two.Rating, one.Rating);
    }
    // Both outcomes have to occur somewhere among the cases; otherwise one way of finishing a
    // split scan would go untested.
    EXPECT_EQ(seen, (std::set<TSplit>{TSplit::Joined, TSplit::Rescanned}));
    // The cases find what they were made to show.
    TMPEGCheckerObject checker;
    checker.SetSplitSize(1);
    TBitrateItem item;
    // The glued files are scanned in two stretches as well. The checker is shared, so its findings
    // must be read before the next call.
    const auto check = [&](const std::string& bytes) {
        WriteFile(dir / "glued.mp3", bytes);
        checker.CheckMPEG((dir / "glued.mp3").string(), &item, false);
    };
    check(cases[0].bytes);
    // One change into the inserted stretch and one back out of it; the sample rate case below
    // counts the same way.
    EXPECT_EQ(checker.ChannelModeChanges().size(), 2u);
    EXPECT_EQ(checker.SyncErrors(), 0u);
    check(cases[1].bytes);
    EXPECT_EQ(checker.SampleRateChanges().size(), 2u);
    EXPECT_EQ(checker.SyncErrors(), 0u);
    check(cases[2].bytes);
    // The 320 kbit/s stretch was glued in twice, and neither copy may be missed or counted double
    // where the stretches meet. It was encoded without an Info frame, so ffprobe's count fits
    // unadjusted.
    EXPECT_EQ(checker.OtherRateFrameCount(), 2 * FFprobeFrameCount(dir / "320.mp3"));
    EXPECT_EQ(CheckBytes(junkAt({0.45, 0.5, 0.52, 0.55})).SyncErrors, 4u);
    // file.mp3 still holds the last case of the loop, the nested frames with 2700 bytes of junk
    // behind them; that junk is the one error.
    EXPECT_EQ(CheckFile(dir / "file.mp3", 1).SyncErrors, 1u);
    WriteFile(dir / "crc.mp3", crc);
    EXPECT_EQ(CheckFile(dir / "crc.mp3", 1).CRCErrors.size(), 2u);

    // A loss of sync in the second stretch is told with the counts of the whole
    // stream before it: the frames read, and the time at 128 kbit/s.
    WriteFile(dir / "one.mp3", src.CbrNoInfo);
    const std::vector<uint64_t> frames = PacketOffsets(dir / "one.mp3");
    // Six of eight copies lie before this place, so it falls into the second stretch. Six times
    // the frames of a copy plus five more have been read by then, which is the SyncNo expected
    // below.
    const uint64_t at = 6 * src.CbrNoInfo.size() + frames[5];
    std::string late = cbr;
    late.insert(at, Junk(300));
    WriteFile(dir / "late.mp3", late);
    const TChecked r = CheckFile(dir / "late.mp3", 1);
    EXPECT_EQ(r.Split, TSplit::Joined);
    EXPECT_NE(r.Report.find("<Position>" + std::to_string(at) + "</Position>\r\n    <SyncNo>" +
                            std::to_string(6 * frames.size() + 5) + "</SyncNo>"),
              std::string::npos);
    // 128 kbit/s is 16000 bytes a second, and the division drops the fraction. The report is
    // expected to give a time two seconds short of that: an offset of 580000 would give 36 - 2 =
    // 34.
    EXPECT_NE(
        r.Report.find("<TimeInSeconds>" + std::to_string(at / 16000 - 2) + "</TimeInSeconds>"),
        std::string::npos);
}

TEST(MPEGChecker, LeadingBytes) {
    const std::string& clean = AnalysisSources().CbrNoInfo;
    struct {
        const char* name;
        std::string lead;
        TQualityRating rating;
        bool bad;
        bool wave;
    } cases[] = {
        {"short junk", Junk(600), qrBad, true, false},
        {"long junk", Junk(20000), qrMedium, true, false},
        {"junk with a sync word in it", Junk(300) + "\xFF\xE3\x18\xC4" + Junk(300), qrBad, true,
         false},
        {"zeros", std::string(4096, '\0'), qrGood, false, false},
        {"WAVE header of 70 bytes", WAVEHeaderBytes(70), qrGood, false, true},
        {"WAVE header of 72 bytes", WAVEHeaderBytes(72), qrGood, false, true},
        {"WAVE header of 80 bytes", WAVEHeaderBytes(80), qrGood, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChecked r = CheckBytes(c.lead + clean);
        EXPECT_EQ(r.Rating, c.rating);
        EXPECT_EQ(r.BadLeadingData, c.bad);
        // A bad lead has to be counted in full. With the sync word in it that means 300 + 4 + 300
        // = 604 bytes, so the lone header must not pass for the first frame.
        EXPECT_EQ(r.LeadingBytes, c.bad ? c.lead.size() : 0);
        EXPECT_EQ(r.WAVEHeader, c.wave);
        EXPECT_EQ(r.SyncErrors, 0u);
        // Zeros and a WAVE header do not count as leading bytes, yet the stream still starts
        // behind them: at 4096 for the zeros.
        if (!c.bad) {
            EXPECT_EQ(r.Start, c.lead.size());
        }
    }
}

TEST(MPEGChecker, TagsAtTheEndAreNotDamage) {
    // The order is that of real files: ID3v1 takes the last 128 bytes, and the APEv2 tag sits
    // between it and the audio.
    const std::string bytes =
        AnalysisSources().CbrNoInfo + APEv2TagBytes("Artist", "Somebody") + ID3v1Bytes();
    const TChecked r = CheckBytes(bytes);
    EXPECT_EQ(r.Rating, qrGood);
    EXPECT_TRUE(r.Complete);
    EXPECT_NE(r.Report.find("<APE2 value=\"1\""), std::string::npos);
    EXPECT_NE(r.Report.find("<ID3v1 value=\"1\""), std::string::npos);
}

TEST(MPEGChecker, VBRHeaderThatDisagreesWithTheStream) {
    const auto& s = AnalysisSources();
    TempDir dir;
    WriteFile(dir / "vbr.mp3", s.Vbr);
    const std::vector<uint64_t> frames = PacketOffsets(dir / "vbr.mp3");

    // Cut at a frame boundary: nothing is truncated, but the counts no longer hold.
    const TChecked cut = CheckBytes(s.Vbr.substr(0, frames[frames.size() / 2]));
    EXPECT_TRUE(cut.Complete);
    EXPECT_TRUE(cut.IncorrectVBR);
    EXPECT_NE(cut.Rating, qrGood);

    // A frame count padded by a few frames.
    const TChecked plain = CheckBytes(s.Vbr);
    std::string padded = s.Vbr;
    const size_t xing = padded.find("Xing");
    ASSERT_NE(xing, std::string::npos);
    // Behind the 4 bytes of "Xing" come 4 of flags and a 4-byte big-endian frame count, so offset
    // 11 is its lowest byte. Should the addition wrap past 255, the count would still be wrong.
    padded[xing + 11] = static_cast<char>(padded[xing + 11] + 5);
    const TChecked r = CheckBytes(padded);
    EXPECT_FALSE(plain.IncorrectVBR);
    EXPECT_TRUE(r.IncorrectVBR);

    // Variable rates without any header.
    const TChecked none = CheckBytes(s.VbrNoXing);
    EXPECT_TRUE(none.VBRNotDetected);
    EXPECT_NE(none.Rating, qrGood);
}

TEST(MPEGChecker, OtherVersionsAndLayerII) {
    TempDir dir;
    MakeWave(dir / "in.wav", 3.0);
    struct {
        const char* name;
        std::vector<std::string> argv;
        const char* version;
    } cases[] = {
        {"MPEG 2", {"lame", "--quiet", "--resample", "22.05", "-b", "64"}, "MPEG 2"},
        {"MPEG 2.5", {"lame", "--quiet", "--resample", "11.025", "-b", "32"}, "MPEG 2.5"},
        {"Layer II",
         {"ffmpeg", "-v", "error", "-y", "-c:a", "mp2", "-b:a", "192k", "-f", "mp2"},
         "MPEG 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = c.argv;
        const fs::path out = dir / "out.mp3";
        if (argv[0] == "ffmpeg") {
            // FFmpeg applies options to the file that follows them. The input goes in at index 4,
            // right behind -y, so that the codec, bit rate and format options after it belong to
            // the output.
            argv.insert(argv.begin() + 4, {"-i", (dir / "in.wav").string()});
            argv.push_back(out.string());
        } else {
            argv.push_back((dir / "in.wav").string());
            argv.push_back(out.string());
        }
        ASSERT_EQ(RunProcess(argv).exitCode, 0);
        const TChecked r = CheckFile(out);
        EXPECT_EQ(r.Rating, qrGood);
        EXPECT_EQ(r.Version, c.version);
        EXPECT_EQ(r.SyncErrors, 0u);
        EXPECT_TRUE(r.Complete);
    }
}

TEST(MPEGChecker, BadInputGivesAClearResult) {
    std::string header = "\xFF\xFB\x90\x64";
    std::string repeated;
    // The header announces 128 kbit/s at 44.1 kHz, a frame of 417 bytes, but repeats after 7. All
    // fifty together make 350 bytes, so even the first frame runs past the end.
    for (int i = 0; i < 50; ++i)
        repeated += header + "xyz";
    // The ID3v2 case passes its length of 10 because the header contains NULs; its size field says
    // 10 and exactly that many zeros follow.
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"only an ID3v2 tag",
         std::string("ID3\x03\x00\x00\x00\x00\x00\x0a", 10) + std::string(10, '\0')},
        {"only junk", Junk(5000)},
        {"headers whose frames run past the end", repeated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChecked r = CheckBytes(c.bytes);
        EXPECT_NE(r.Rating, qrGood);
        EXPECT_FALSE(r.Complete);
    }
    EXPECT_TRUE(CheckBytes("").NullFile);
    // NullFile is not limited to empty files: 5000 bytes without a single frame set it too.
    EXPECT_TRUE(CheckBytes(Junk(5000)).NullFile);
}

TEST(MPEGChecker, AGigabyteOfZeros) {
    TempDir dir;
    const fs::path file = dir / "zeros.mp3";
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // Extending with ftruncate gives a sparse file: it reads as 2^30 zeros without the test
        // having to write them.
        ASSERT_EQ(::ftruncate(fd, off_t(1) << 30), 0);
        ::close(fd);
    }
    const TChecked r = CheckFile(file);
    EXPECT_TRUE(r.NullFile);
    // A file of zeros has no stream that could lose its sync, so it is reported as a null file and
    // not as damage.
    EXPECT_EQ(r.SyncErrors, 0u);
    EXPECT_NE(r.Rating, qrGood);
}

TEST(MPEGChecker, MissingFileThrows) {
    TMPEGCheckerObject checker;
    TBitrateItem item;
    // A file that cannot be opened gives an exception, not a rating, so callers have to catch it.
    EXPECT_THROW(checker.CheckMPEG("/nonexistent/file.mp3", &item, false), std::exception);
}

TEST(MPEGChecker, OffsetsBeyondFourGigabytes) {
#ifdef __SANITIZE_ADDRESS__
    // Four gigabytes of zeros take minutes under the sanitizers; the other builds run it.
    GTEST_SKIP() << "too slow under AddressSanitizer";
#endif
    // A sparse file: just over 4 GiB of zeros, then a damaged stream.
    std::string audio = AnalysisSources().CbrNoInfo;
    TempDir dir;
    WriteFile(dir / "clean.mp3", audio);
    const std::vector<uint64_t> frames = PacketOffsets(dir / "clean.mp3");
    // The frame positions were taken from the clean copy, so this is the place before the junk
    // goes in, and the junk begins exactly there.
    const uint64_t boundary = frames[frames.size() / 2];
    audio.insert(boundary, Junk(300));
    const fs::path file = dir / "big.mp3";
    // Cut to 32 bits this would be 65536, so an offset narrowed anywhere in the scan fails the
    // comparisons below. The 1 has to be widened before the shift.
    const uint64_t start = (uint64_t(1) << 32) + 65536;
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // Writing far behind the end of an empty file leaves a hole that reads as zeros and takes
        // up hardly any space.
        ASSERT_EQ(::pwrite(fd, audio.data(), audio.size(), off_t(start)), ssize_t(audio.size()));
        ::close(fd);
    }
    const TChecked r = CheckFile(file);
    EXPECT_EQ(r.Start, start);
    ASSERT_EQ(r.SyncErrors, 1u);
    // The offset counts from the beginning of the file, not from the first frame.
    EXPECT_EQ(r.Errors[0].Offset, start + boundary);
    EXPECT_TRUE(r.Complete);
    EXPECT_NE(r.Report.find("<FirstSync value=\"" + std::to_string(start) + "\"/>"),
              std::string::npos);
}

TEST(MPEGChecker, CRCErrorsInProtectedFrames) {
    TempDir dir;
    MakeWave(dir / "in.wav", 3.0);
    const std::string wav = (dir / "in.wav").string();
    struct {
        const char* name;
        const char* rate; // the input is resampled to it first
        std::vector<std::string> argv;
    } cases[] = {
        {"Layer II", "", {"twolame", "--quiet", "-p", "-b", "192"}},
        {"Layer II joint stereo, 32 kHz",
         "32000",
         {"twolame", "--quiet", "-p", "-m", "j", "-b", "64"}},
        {"Layer II mono, 48 kHz",
         "48000",
         {"twolame", "--quiet", "-p", "-m", "m", "-a", "-b", "56"}},
        {"Layer II MPEG 2", "24000", {"twolame", "--quiet", "-p", "-b", "64"}},
        {"Layer III", "", {"lame", "--quiet", "-p", "-b", "128"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = c.argv;
        const fs::path out = dir / "out.mp3";
        std::string input = wav;
        // An empty rate means that the WAVE file is encoded as it is. Otherwise FFmpeg converts it
        // first, with -y because the cases share one resampled.wav.
        if (*c.rate) {
            input = (dir / "resampled.wav").string();
            ASSERT_EQ(RunProcess({"ffmpeg", "-v", "error", "-y", "-i", wav, "-ar", c.rate, input})
                          .exitCode,
                      0);
        }
        argv.push_back(input);
        argv.push_back(out.string());
        ASSERT_EQ(RunProcess(argv).exitCode, 0);
        // FFmpeg agrees that the clean file's CRCs hold.
        const ProcessResult ff = RunProcess({"ffmpeg", "-v", "error", "-err_detect", "crccheck",
                                             "-i", out.string(), "-f", "null", "-"});
        // At this log level FFmpeg prints errors only, so empty output means that it found no
        // wrong CRC.
        EXPECT_EQ(ff.err, "");
        const TChecked clean = CheckFile(out);
        EXPECT_EQ(clean.Rating, qrGood);
        EXPECT_EQ(clean.Report.find("<MPEGCRCError>"), std::string::npos);

        // One bit of a protected field of a frame in the middle.
        const std::vector<uint64_t> frames = PacketOffsets(out);
        const uint64_t frame = frames[frames.size() / 2];
        std::string bytes = ReadFile(out);
        // Header and CRC take up bytes 0 to 5, so byte 6 is the first that the CRC covers behind
        // them, in Layer II as in Layer III. One flipped bit there breaks the checksum and leaves
        // the frame's length as it was.
        bytes[frame + 6] = static_cast<char>(bytes[frame + 6] ^ 0x10);
        WriteFile(out, bytes);
        const TChecked damaged = CheckFile(out);
        EXPECT_EQ(damaged.Rating, qrMedium);
        // The report gives the start of the damaged frame, not the byte that was changed.
        EXPECT_NE(damaged.Report.find("<MPEGCRCError><Position>" + std::to_string(frame) +
                                      "</Position></MPEGCRCError>"),
                  std::string::npos);
        // A wrong CRC is not a loss of sync: the next header is still found where it should be,
        // and the rating drops to medium for the CRC alone.
        EXPECT_EQ(damaged.SyncErrors, 0u);
    }
}
