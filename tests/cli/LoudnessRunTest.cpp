// zelvic convert --gain loudness: EBU R128 measured while converting, written as
// ReplayGain 2.0 tags, checked against FFmpeg's own measurement and read back by mutagen.

#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

// Every REPLAYGAIN_ value of a file as mutagen reads it, by its lower-case name
// without the format's prefix ("TXXX:", "----:com.apple.iTunes:").
const char* kReadGain = R"(
import sys, mutagen
f = mutagen.File(sys.argv[1])
for k in (list(f.tags.keys()) if f is not None and f.tags is not None else []):
    name = str(k).split(":")[-1].lower()
    if not name.startswith("replaygain_"):
        continue
    v = f.tags[k]
    if isinstance(v, list):
        v = v[0]
    if hasattr(v, "text"):
        v = v.text[0]
    if isinstance(v, bytes):
        v = v.decode()
    print(name + "=" + str(v))
)";

// The script prints one name=value line per tag. A name that occurs twice ends up once in the map,
// with the last value, while count receives the number of lines printed.
std::map<std::string, std::string> ReadGain(const fs::path& file, int* count = nullptr) {
    const auto r = RunProcess({"/usr/bin/python3", "-c", kReadGain, file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, std::string> values;
    std::istringstream lines(r.out);
    int n = 0;
    // The line is cut at its first equals sign: "replaygain_track_gain=-9.00 dB" gives the name
    // and "-9.00 dB".
    for (std::string line; std::getline(lines, line); ++n)
        values[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    if (count) *count = n;
    return values;
}

// strtod stops at the first character that is not part of the number, so "-9.00 dB" yields -9 and
// the unit needs no removal. Text without a number yields 0.
double Number(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

struct TReference {
    double Lufs = 0, PeakDb = 0;
};

// FFmpeg's ebur128 filter over the sources played one after the other: the
// summary's integrated loudness and true peak.
TReference Measure(const std::vector<fs::path>& files) {
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostats"};
    std::string inputs;
    // For three files the filter becomes "[0:a][1:a][2:a]concat=n=3:v=0:a=1,ebur128=peak=true". A
    // single file takes the same way with n=1, so track and album values come from the same
    // measurement.
    for (std::size_t i = 0; i < files.size(); ++i) {
        argv.insert(argv.end(), {"-i", files[i].string()});
        inputs += "[" + std::to_string(i) + ":a]";
    }
    argv.insert(argv.end(),
                {"-filter_complex",
                 inputs + "concat=n=" + std::to_string(files.size()) + ":v=0:a=1,ebur128=peak=true",
                 "-f", "null", "-"});
    const auto r = RunProcess(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    TReference ref;
    // The filter also logs running values with the same labels, so only the text from the last
    // "Summary:" on is searched. If there is none, rfind returns npos, on which substr would
    // throw; the min turns that into an empty string and the checks below fail with the log. The
    // string is named because m keeps iterators into it.
    const std::string summary = r.err.substr(std::min(r.err.rfind("Summary:"), r.err.size()));
    const std::regex integrated(R"(I:\s+(-?[0-9.]+) LUFS)"), peak(R"(Peak:\s+(-?[0-9.]+) dBFS)");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(summary, m, integrated)) << r.err;
    ref.Lufs = std::stod(m[1]);
    EXPECT_TRUE(std::regex_search(summary, m, peak)) << r.err;
    ref.PeakDb = std::stod(m[1]);
    return ref;
}

class LoudnessRun : public ::testing::Test {
  protected:
    TempDir home;
    // Members are initialised in the order of their declaration, so home has to stay above the
    // paths built from it.
    fs::path music = home / "music";
    fs::path loud = music / "loud.wav";
    fs::path middle = music / "middle.wav";
    fs::path quiet = music / "quiet.wav";

    void SetUp() override {
        fs::create_directories(music);
        // Run() points TMPDIR at this folder.
        fs::create_directories(home / "tmp");
        // Sines at -6 and -15 dBFS and pink noise far below them: the album value is
        // neither track's, and the noise falls under the album's relative gate.
        Make(loud, "sine=frequency=1000:duration=3:sample_rate=44100",
             "volume=12dB,pan=stereo|c0=c0|c1=c0");
        // FFmpeg's sine source has an amplitude of 1/8, about -18 dBFS, so 3 dB more gives the -15
        // and 12 dB more the -6 named above. The pan filter copies the one channel to both sides
        // at full level.
        Make(middle, "sine=frequency=440:duration=3:sample_rate=44100",
             "volume=3dB,pan=stereo|c0=c0|c1=c0");
        // The fixed seed makes the noise, and with it the measured loudness, the same in repeated
        // runs.
        Make(quiet, "anoisesrc=color=pink:duration=3:sample_rate=44100:seed=7", "volume=-30dB");
    }
    static void Make(const fs::path& file, const std::string& source, const std::string& filter) {
        const auto r = RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source,
                                   "-af", filter, "-ac", "2", file.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // An empty path means the test's own PATH; a given one takes its place completely, which lets
    // a test hide tools from the program.
    ProcessResult Run(const std::vector<std::string>& args, const std::string& path = "") {
        std::vector<std::string> argv = {ZelvicExe().string(), "convert"};
        argv.insert(argv.end(), args.begin(), args.end());
        // getenv returns null for an unset variable, and a std::string must not be built from
        // null, hence the fallback below.
        const char* p = std::getenv("PATH");
        return RunProcess(argv,
                          {"XDG_CONFIG_HOME=" + (home / "config").string(),
                           "HOME=" + home.path().string(), "TMPDIR=" + (home / "tmp").string(),
                           "PATH=" + (path.empty() ? std::string(p ? p : "") : path)});
    }
    // All three sources go into one run, which makes them one album. The folder is named after
    // format and gain, for example "mp3-loudness", so results with different settings can be
    // compared side by side.
    fs::path Convert(const std::string& format, const std::string& gain) {
        const fs::path out = home / (format + "-" + gain);
        const auto r = Run({"--to", format, "--gain", gain, "--out", out.string(), loud.string(),
                            middle.string(), quiet.string()});
        EXPECT_EQ(r.exitCode, 0) << format << ": " << r.out << r.err;
        return out;
    }
};

} // namespace

TEST_F(LoudnessRun, TrackAndAlbumValuesAgreeWithFFmpegsMeasurementInEveryTaggedFormat) {
    const std::vector<fs::path> sources = {loud, middle, quiet};
    // refs, sources and the tags read below share one index; the order loud, middle, quiet must be
    // the same in all of them.
    std::vector<TReference> refs;
    for (const auto& s : sources)
        refs.push_back(Measure({s}));
    // The album is measured over the joined sources because gated loudness cannot be averaged from
    // the track values.
    const TReference album = Measure(sources);
    // The comparisons below allow 1 dB either way. Only with more than 2 dB between the two values
    // can the loud track's gain not pass for the album's.
    ASSERT_GT(std::fabs(album.Lufs - refs[0].Lufs), 2.0);
    // regex_match demands the whole text, so "-9.00 dB" fits but "-9.0 dB" or "-9.00" does not; a
    // peak looks like "0.501187".
    const std::regex gainText(R"(-?[0-9]+\.[0-9]{2} dB)"), peakText(R"([0-9]+\.[0-9]{6})");
    for (const std::string format : {"mp3", "flac", "ogg", "m4a", "wma", "wv", "mpc", "aac"}) {
        SCOPED_TRACE(format);
        const fs::path out = Convert(format, "loudness");
        std::vector<std::map<std::string, std::string>> tags;
        for (const auto& s : sources)
            tags.push_back(ReadGain(out / (s.stem().string() + "." + format)));
        for (std::size_t i = 0; i < tags.size(); ++i) {
            const auto& v = tags[i];
            // Gain and peak for track and album plus the reference loudness make five. The ASSERT
            // also stops the test before at() throws on a missing name.
            ASSERT_EQ(v.size(), 5u) << sources[i];
            EXPECT_TRUE(std::regex_match(v.at("replaygain_track_gain"), gainText));
            EXPECT_TRUE(std::regex_match(v.at("replaygain_album_gain"), gainText));
            EXPECT_TRUE(std::regex_match(v.at("replaygain_track_peak"), peakText));
            EXPECT_EQ(v.at("replaygain_reference_loudness"), "-18.00 LUFS");
            // Gain is the reference minus the measured loudness: a track at -9 LUFS needs -18 -
            // (-9) = -9 dB.
            EXPECT_NEAR(Number(v.at("replaygain_track_gain")), -18.0 - refs[i].Lufs, 1.0)
                << sources[i];
            // The tag holds a linear peak and FFmpeg reports decibels: 0.5 corresponds to 20 *
            // log10(0.5), about -6.02.
            EXPECT_NEAR(20 * std::log10(Number(v.at("replaygain_track_peak"))), refs[i].PeakDb, 1.0)
                << sources[i];
            // One album: the same values in every file, measured over all of them.
            EXPECT_EQ(v.at("replaygain_album_gain"), tags[0].at("replaygain_album_gain"));
            EXPECT_EQ(v.at("replaygain_album_peak"), tags[0].at("replaygain_album_peak"));
        }
        EXPECT_NEAR(Number(tags[0].at("replaygain_album_gain")), -18.0 - album.Lufs, 1.0);
        // The album peak is the highest of the track peaks, and the first source is the loudest,
        // so both texts must be identical.
        EXPECT_EQ(tags[0].at("replaygain_album_peak"), tags[0].at("replaygain_track_peak"));
    }
}

TEST_F(LoudnessRun, OnlyTagsChangeAndNoGainToolIsNeeded) {
    // mp3gain would change the audio itself; the loudness mode leaves it as encoded.
    for (const std::string format : {"mp3", "flac"}) {
        // The run with gain off is the baseline: same sources, same encoder, no gain step.
        const fs::path plain = Convert(format, "off"), tagged = Convert(format, "loudness");
        for (const fs::path& source : {loud, quiet}) {
            const std::string name = source.stem().string() + "." + format;
            // Decoded samples are compared, not file bytes, since the tags make the files
            // themselves differ.
            EXPECT_EQ(DecodePcm(plain / name), DecodePcm(tagged / name)) << name;
            EXPECT_TRUE(ReadGain(plain / name).empty()) << name;
        }
    }
    // With the encoder alone on PATH: the gain tool is not asked for.
    const fs::path bin = home / "bin";
    fs::create_directories(bin);
    fs::create_symlink("/usr/bin/lame", bin / "lame");
    const fs::path out = home / "lame-only";
    auto r = Run({"--to", "mp3", "--gain", "loudness", "--out", out.string(), loud.string()},
                 bin.string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadGain(out / "loud.mp3").count("replaygain_track_gain"), 1u);
    // The counter-check: the same PATH with a mode that does need the tool must fail, which proves
    // that mp3gain was really out of reach in the run before.
    r = Run({"--to", "mp3", "--gain", "track", "--out", out.string(), loud.string()}, bin.string());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("mp3gain not found"), std::string::npos) << r.err;
}

TEST_F(LoudnessRun, GainChoicesPerFormat) {
    struct TCase {
        std::vector<std::string> Args;
        int Exit;
        std::string Said; // in the output or the errors
    };
    // Status 2 stands for a choice the format does not accept, and the message lists what it does
    // accept: m4a has no track or album mode, mp3 has both. Loudness for wav is accepted with a
    // note, as the format has no place for the values.
    const std::vector<TCase> cases = {
        {{"--to", "m4a", "--gain", "track"}, 2, "--gain takes one of off, loudness, not 'track'"},
        {{"--to", "mp3", "--gain", "loud"}, 2, "takes one of off, track, album, loudness"},
        {{"--to", "flac", "--gain", "loudness", "--dry-run"}, 0, "Gain step (loudness)"},
        {{"--to", "wma", "--gain", "off", "--dry-run"}, 0, "Plan: 1 of 1"},
        {{"--to", "wav", "--gain", "loudness"}, 0, "Wave files hold no ReplayGain values"},
    };
    for (const auto& c : cases) {
        auto args = c.Args;
        args.insert(args.end(), {"--out", (home / "choices").string(), loud.string()});
        const auto r = Run(args);
        EXPECT_EQ(r.exitCode, c.Exit) << c.Args[1] << r.err;
        // Both streams are searched as one text, so the test does not fix which of them carries
        // the message.
        EXPECT_NE((r.out + r.err).find(c.Said), std::string::npos) << r.out << r.err;
    }
    // The dry run of a format with a gain tool shows no tool in loudness mode.
    const auto r = Run({"--to", "mp3", "--gain", "loudness", "--dry-run", "--out",
                        (home / "plan").string(), loud.string()});
    EXPECT_EQ(r.out.find("mp3gain"), std::string::npos) << r.out;
}

} // namespace zelvic::test
