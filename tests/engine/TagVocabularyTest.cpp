// Files tagged by independent taggers (mutagen, kid3-cli on TagLib, eyeD3, FFmpeg) with
// the fields a tagged library has, converted through the real encode thread and read
// back by mutagen under the keys the common taggers use: every field arrives where
// other readers look, nothing of the program's own beside it, and no false warning.

#include "engine/EncodeSupervisor.h"
#include "engine/EncodeTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zelvic {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::TempDir;

const std::string kTool = std::string(ZELVIC_SOURCE_DIR) + "/tests/engine/vocabulary_tool.py";

json Read(const fs::path& file) {
    const auto r = test::RunProcess({"/usr/bin/python3", kTool, "read", file.string()});
    EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
    return r.exitCode == 0 ? json::parse(r.out) : json::object();
}

struct TOutput {
    TEncoderMode Mode;
    const char* Ext;
};

struct TCase {
    const char* Name;
    const char* Writer; // "ffmpeg" encodes and tags in one go
    const char* Ext;
    std::vector<TOutput> Outputs;
};

void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.Name;
}

const TOutput kMP3{emToMP3, "mp3"}, kFLAC{emToFLAC, "flac"}, kOgg{emToOgg, "ogg"},
    kM4A{emToM4A, "m4a"}, kWV{emToWAVPack, "wv"}, kWMA{emToWMA, "wma"}, kWAV{emToWAVE, "wav"};

const TCase kCases[] = {
    {"mutagen_flac", "mutagen", "flac", {kMP3, kM4A, kWV, kWMA, kOgg, kWAV}},
    {"mutagen_m4a", "mutagen", "m4a", {kMP3, kFLAC, kWV}},
    {"mutagen_mp3", "mutagen", "mp3", {kFLAC, kM4A, kWMA, kMP3}},
    {"kid3_ogg", "kid3", "ogg", {kMP3, kM4A, kWV}},
    {"kid3_m4a", "kid3", "m4a", {kMP3, kFLAC, kWMA}},
    {"kid3_mp3", "kid3", "mp3", {kFLAC, kWV, kWMA}},
    {"eyed3_mp3", "eyed3", "mp3", {kFLAC, kM4A, kWV}},
    {"ffmpeg_flac", "ffmpeg", "flac", {kMP3, kM4A}},
    {"ffmpeg_mp3", "ffmpeg", "mp3", {kFLAC, kOgg}},
    {"ffmpeg_wma", "ffmpeg", "wma", {kMP3, kFLAC, kM4A}},
};

fs::path MakeSource(const fs::path& dir, const TCase& c) {
    const fs::path wav = dir / "tone.wav";
    test::MakeWave(wav, 1.0);
    const fs::path src = dir / (std::string("src.") + c.Ext);
    std::vector<std::string> tag = {"/usr/bin/python3", kTool, "write", c.Writer, src.string()};
    if (std::string(c.Writer) == "ffmpeg") {
        tag[3] = "ffmpeg-" + wav.string();
    } else {
        const std::string ext = c.Ext;
        std::vector<std::string> encode;
        if (ext == "mp3")
            encode = {"lame", "--quiet", wav.string(), src.string()};
        else if (ext == "flac")
            encode = {"flac", "-s", "-f", "-o", src.string(), wav.string()};
        else if (ext == "ogg")
            encode = {"oggenc", "-Q", "-o", src.string(), wav.string()};
        else
            encode = {"ffmpeg", "-v", "error", "-y", "-i", wav.string(), src.string()};
        const auto made = test::RunProcess(encode);
        EXPECT_EQ(made.exitCode, 0) << made.err;
    }
    const auto tagged = test::RunProcess(tag);
    EXPECT_EQ(tagged.exitCode, 0) << tagged.err;
    return src;
}

class TagVocabulary : public testing::TestWithParam<TCase> {};

TEST_P(TagVocabulary, EveryFieldArrivesUnderTheKeyOtherReadersUse) {
    const TCase& c = GetParam();
    TempDir dir;
    const fs::path src = MakeSource(dir.path(), c);
    ASSERT_FALSE(HasFailure());
    const json written = Read(src);
    ASSERT_FALSE(written.empty());

    std::vector<test::TOutputRun> outputs;
    for (const TOutput& out : c.Outputs)
        outputs.push_back({out.Mode, dir / (std::string("out_") + out.Ext)});
    const auto runs = test::ConvertIntoEach(src, outputs, dir.path());

    for (size_t i = 0; i < runs.size(); ++i) {
        const TEncodeSupervisor& run = *runs[i];
        const std::string ext = c.Outputs[i].Ext;
        SCOPED_TRACE(std::string(c.Name) + " -> " + ext);
        ASSERT_EQ(run.ConvertedCount(), 1u);
        for (const auto& f : run.TagFailures())
            ADD_FAILURE() << "tags not carried: " << f.Error;
        // Every output here can hold every field (a WAV file in its ID3 chunk, beside
        // LIST INFO): nothing is named as lost. (The WAV fields are read back by the
        // interoperability corpus; this reader knows no WAV.)
        for (const auto& n : run.TagsNotHeld())
            ADD_FAILURE() << "named as not held: " << n.Error;
        if (ext == "wav") continue;
        const json got = Read(outputs[i].Folder / ("src." + ext));
        for (const auto& [key, value] : written.items()) {
            if (key == "noise" || value == "" || value == 0 || value == json::array()) continue;
            // Every picture arrives; which one is the front cover is checked apart
            // (MP4 keeps no types: there the front cover goes first).
            if (key == "pictures") {
                auto sorted = [](json v) {
                    std::sort(v.begin(), v.end());
                    return v;
                };
                EXPECT_EQ(sorted(got.value(key, json::array())), sorted(value)) << key;
                continue;
            }
            EXPECT_EQ(got.value(key, json()), value) << key;
        }
        EXPECT_EQ(got.value("noise", json::array()), json::array());
    }
}

INSTANTIATE_TEST_SUITE_P(, TagVocabulary, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCase>& row) {
                             return std::string(row.param.Name);
                         });

} // namespace
} // namespace zelvic
