// Every source format, tagged by mutagen with a typical set, converted into every output
// format through the real encode thread; each output is read back by mutagen (WAV's LIST
// INFO by the test's own reader) and must hold every property its format can hold.

#include "engine/EncodeSupervisor.h"
#include "engine/EncodeTestSupport.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace zelvic {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using TValues = std::map<std::string, std::string>;

const std::string kTool = std::string(ZELVIC_SOURCE_DIR) + "/tests/engine/transfer_tool.py";

TValues Lines(const std::string& file) {
    const auto r = test::RunProcess({"/usr/bin/python3", kTool, "lines", file});
    EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
    TValues values;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

// ReplayGain texts compare by their value: "-6.5" and "-6.50 dB" are the same gain.
std::string Normal(const std::string& key, const std::string& v) {
    if ((key == "rg_gain" || key == "rg_peak") && !v.empty()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.4f", std::strtod(v.c_str(), nullptr));
        return buf;
    }
    return v;
}

struct TOutput {
    TEncoderMode Mode;
    const char* Ext;
    bool Lossless;
};
constexpr TOutput kOutputs[] = {
    {emToAAC, "aac", false}, {emToFLAC, "flac", true}, {emToM4A, "m4a", false},
    {emToMP3, "mp3", false}, {emToMP4, "mp4", false},  {emToMPC, "mpc", false},
    {emToOgg, "ogg", false}, {emToWAVE, "wav", true},  {emToWAVPack, "wv", true},
    {emToWMA, "wma", false},
};

// What mutagen does not find in an output: it does not show the MP4 atom of the
// custom field (which the output holds). A WAV output carries what its LIST INFO
// chunk cannot in an ID3 chunk.
const std::map<std::string, std::set<std::string>> kOutputCannotHold = {
    {"m4a", {"custom"}},
    {"mp4", {"custom"}},
};

// How the run names a key the output's format cannot hold.
const std::map<std::string, std::string> kReportedAs = {
    {"cover", "picture"},
    {"mbid", "MusicBrainz"},
    {"rg_gain", "ReplayGain (track)"},
    {"rg_peak", "ReplayGain (track)"},
};

struct TSource {
    const char* Name;
    const char* File;
    const char* Id3Version; // for MP3 sources
    bool Lossless;
    // What the source cannot be given (it then arrives nowhere).
    std::set<std::string> CannotHold;
};

const TSource kSources[] = {
    {"mp3_id3v23", "src.mp3", "id3v23", false, {}},
    {"mp3_id3v24", "src.mp3", "id3v24", false, {}},
    {"flac", "src.flac", "", true, {}},
    {"ogg", "src.ogg", "", false, {}},
    {"m4a", "src.m4a", "", false, {"custom"}},
    {"wma", "src.wma", "", false, {}},
    {"wavpack", "src.wv", "", true, {}},
    {"musepack", "src.mpc", "", false, {}},
    {"wav", "src.wav", "", true, {"cover", "mbid", "rg_gain", "rg_peak"}},
};

void PrintTo(const TSource& s, std::ostream* os) {
    *os << s.Name;
}

void MakeSource(const fs::path& dir, const TSource& s) {
    const std::string wav = (dir / "tone.wav").string();
    test::MakeWave(wav, 1.0);
    const std::string out = (dir / s.File).string();
    const std::string ext = fs::path(s.File).extension().string();
    std::vector<std::string> argv;
    if (ext == ".mp3")
        argv = {"lame", "--quiet", wav, out};
    else if (ext == ".flac")
        argv = {"flac", "-s", "-f", "-o", out, wav};
    else if (ext == ".ogg")
        argv = {"oggenc", "-Q", "-o", out, wav};
    else if (ext == ".wv")
        argv = {"wavpack", "-q", "-y", wav, "-o", out};
    else if (ext == ".mpc")
        argv = {"mpcenc", "--silent", wav, out};
    else if (ext == ".m4a")
        argv = {"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", out};
    else if (ext == ".wma")
        argv = {"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "wmav2", out};
    else
        argv = {"cp", wav, out};
    const auto made = test::RunProcess(argv);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::vector<std::string> tag = {"/usr/bin/python3", kTool, "tag", out};
    if (*s.Id3Version) tag.push_back(s.Id3Version);
    const auto tagged = test::RunProcess(tag);
    ASSERT_EQ(tagged.exitCode, 0) << tagged.err;
}

class TagTransferMatrix : public testing::TestWithParam<TSource> {};

TEST_P(TagTransferMatrix, EveryOutputHoldsTheTagsItsFormatCan) {
    const TSource& source = GetParam();
    TempDir dir;
    MakeSource(dir.path(), source);
    ASSERT_FALSE(HasFatalFailure());
    const fs::path src = dir / source.File;
    const std::string sourcePcm = source.Lossless ? test::DecodePcm(src) : std::string();
    const TValues written = Lines("-");

    // The outputs of one source convert a few at a time, each in a run of its own.
    std::vector<test::TOutputRun> outputs;
    for (const TOutput& out : kOutputs)
        outputs.push_back({out.Mode, dir / (std::string("out_") + out.Ext)});
    const auto runs = test::ConvertIntoEach(src, outputs, dir.path());

    for (size_t i = 0; i < runs.size(); ++i) {
        const TEncodeSupervisor& run = *runs[i];
        const TOutput& out = kOutputs[i];
        const std::string ext = out.Ext;
        SCOPED_TRACE(source.Name + std::string(" -> ") + ext);
        ASSERT_EQ(run.ConvertedCount(), 1u);
        for (const auto& f : run.TagFailures())
            ADD_FAILURE() << "tags not carried: " << f.Error;
        const fs::path output =
            outputs[i].Folder / (fs::path(source.File).stem().string() + "." + ext);
        ASSERT_TRUE(fs::exists(output)) << output;
        const TValues got = Lines(output.string());
        const auto limits = kOutputCannotHold.find(ext);
        for (const auto& [key, value] : written) {
            const bool held = !source.CannotHold.count(key) &&
                              (limits == kOutputCannotHold.end() || !limits->second.count(key));
            const auto it = got.find(key);
            const std::string arrived = it == got.end() ? std::string() : it->second;
            if (held) {
                EXPECT_EQ(Normal(key, arrived), Normal(key, value)) << key;
            }
        }
        // What the format cannot hold is named, and nothing else.
        std::set<std::string> dropped;
        if (limits != kOutputCannotHold.end())
            for (const auto& key : limits->second)
                if (!source.CannotHold.count(key) && written.count(key) && kReportedAs.count(key))
                    dropped.insert(key);
        const TEncoderErrorList& notHeld = run.TagsNotHeld();
        if (dropped.empty()) {
            EXPECT_TRUE(notHeld.empty()) << "named as not held: " << notHeld[0].Error;
        } else {
            ASSERT_EQ(notHeld.size(), 1u);
            EXPECT_EQ(notHeld[0].Filename, src.string());
            for (const auto& key : dropped)
                EXPECT_NE(notHeld[0].Error.find(kReportedAs.at(key)), std::string::npos)
                    << key << " not named in: " << notHeld[0].Error;
        }
        if (out.Lossless && source.Lossless) {
            EXPECT_TRUE(test::DecodePcm(output) == sourcePcm) << "audio changed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, TagTransferMatrix, testing::ValuesIn(kSources),
                         [](const testing::TestParamInfo<TSource>& row) {
                             return std::string(row.param.Name);
                         });

} // namespace
} // namespace zelvic
