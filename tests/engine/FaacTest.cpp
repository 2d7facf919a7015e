// The project's own AAC encoder, run as the converter runs it: fed through the
// decoding layer on standard input, and checked with ffprobe.

#include "engine/bass/Bass.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace zelvic {
namespace {

using test::ReadFile;
using test::RunProcess;
using test::TempDir;
using test::WriteFile;
namespace fs = std::filesystem;

// Judges the encoder from outside, by its exit code, its messages and the files it leaves. The
// suite makes one two-second stereo sine with ffmpeg, and the tests that encode share it as their
// source. The format test pulls that source through a BASS decoding stream into the encoder; the
// size, bad-input and help tests start the program directly. Encoded results are then probed,
// decoded or measured on disk.
const std::string kFaac = std::string(ZELVIC_BIN_DIR) + "/Encoders/faac";

std::string ProbeLine(const fs::path& file, const std::string& entries) {
    auto r = RunProcess({"ffprobe", "-v", "error", "-show_entries", entries, "-of",
                         "default=noprint_wrappers=1:nokey=1", file.string()});
    // Trailing newlines go first, or the replacement below would leave a bar at the end:
    // "aac\n44100\n2\n" becomes "aac|44100|2".
    while (!r.out.empty() && r.out.back() == '\n')
        r.out.pop_back();
    std::replace(r.out.begin(), r.out.end(), '\n', '|');
    return r.out;
}

// Seconds of audio a file decodes to (ADTS has no exact duration of its own).
double DecodedSeconds(const fs::path& file, int rate, int channels) {
    // Two bytes per 16-bit sample: 352800 bytes at 44100 Hz in stereo give 2.0 seconds.
    return static_cast<double>(test::DecodePcm(file).size()) / (2.0 * channels * rate);
}

class Faac : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Dir = new TempDir;
        const auto r =
            RunProcess({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=2:r=44100",
                        "-ac", "2", "-c:a", "pcm_s16le", (*Dir / "src.wav").string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    static void TearDownTestSuite() { delete Dir; }
    static TempDir* Dir;

    // Encodes the source through the layer's standard-input path, as the
    // converter does; true when the encoder ran to a clean end.
    static bool EncodeThroughLayer(const std::vector<std::string>& args) {
        EXPECT_TRUE(BASS_Init(-1, 44100, 0));
        // A decoding stream plays nothing; it advances only as the loop below pulls data from it.
        const HSTREAM h = BASS_StreamCreateFile(false, (*Dir / "src.wav").string(), 0, 0,
                                                BASS_STREAM_DECODE | BASS_UNICODE);
        BASS_ENCODE_COMMAND cmd{{kFaac}, "faac"};
        cmd.argv.insert(cmd.argv.end(), args.begin(), args.end());
        // A stream that failed to open skips the encoder start and the loop, but still reaches the
        // clean-up below.
        bool ok = h && BASS_Encode_Start(h, cmd, BASS_ENCODE_AUTOFREE | BASS_UNICODE) != 0;
        std::vector<char> buf(20000);
        while (ok && BASS_ChannelIsActive(h)) {
            // The pulled bytes are not used here: reading the channel is what feeds the encoder
            // attached to it.
            BASS_ChannelGetData(h, buf.data(), 20000);
            // An encoder that quits early ends the loop instead of letting the source run out
            // unheard.
            ok = BASS_Encode_IsActive(h) != BASS_ACTIVE_STOPPED;
        }
        // Stop stands left of the && so that it runs even after a failure, and before the stream
        // is freed, while its result can still be had.
        ok = BASS_Encode_Stop(h) && ok;
        BASS_StreamFree(h);
        BASS_Free();
        return ok;
    }
};
TempDir* Faac::Dir = nullptr;

TEST_F(Faac, WritesAdtsAndMp4ThatReadAsAacOfTheRightLength) {
    TempDir out;
    struct Case {
        std::vector<std::string> args;
        std::string file, format;
    };
    const std::vector<Case> cases = {
        {{"-q", "100"}, "out.aac", "aac"},
        {{"-q", "100", "-w"}, "out.m4a", "mov,mp4,m4a,3gp,3g2,mj2"},
        {{"-q150", "-w"}, "out.mp4", "mov,mp4,m4a,3gp,3g2,mj2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto args = c.args;
        const std::string file = (out / c.file).string();
        // The closing "-" makes standard input the source, which is where the layer delivers the
        // samples.
        args.insert(args.end(), {"-o", file, "-"});
        ASSERT_TRUE(EncodeThroughLayer(args));
        EXPECT_EQ(ProbeLine(file, "stream=codec_name,sample_rate,channels"), "aac|44100|2");
        EXPECT_EQ(ProbeLine(file, "format=format_name"), c.format);
        // AAC codes whole frames, commonly 1024 samples or about 23 ms, so the decoded length may
        // exceed the source a little.
        EXPECT_NEAR(DecodedSeconds(file, 44100, 2), 2.0, 0.1);
        if (c.format != "aac") {
            EXPECT_NEAR(std::atof(ProbeLine(file, "format=duration").c_str()), 2.0, 0.05);
        }
    }
}

TEST_F(Faac, QualityAndBitRateSetTheSize) {
    TempDir out;
    // Every call writes the same q.aac, so the size is taken before the next call replaces it.
    auto size = [&](std::vector<std::string> args) {
        const std::string file = (out / "q.aac").string();
        args.insert(args.end(), {"-o", file, (*Dir / "src.wav").string()});
        args.insert(args.begin(), kFaac);
        const auto r = RunProcess(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return static_cast<double>(fs::file_size(file));
    };
    const double q50 = size({"-q", "50"}), q100 = size({"-q", "100"}), q300 = size({"-q", "300"});
    EXPECT_LT(q50, q100);
    EXPECT_LT(q100, q300);
    // -b is the average rate for all channels: 2 s at 96 kbit/s is about 24 kB.
    EXPECT_NEAR(size({"-b", "96"}) * 8 / 2 / 1000, 96, 15);
    // Without -o the output is named after the input.
    const auto r = RunProcess({kFaac, "-w", (*Dir / "src.wav").string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(fs::exists(*Dir / "src.m4a"));
}

TEST_F(Faac, BadInputFailsClearlyAndLeavesNoOutput) {
    TempDir dir;
    WriteFile(dir / "text.wav", "not a wave file\n");
    // A valid header with no samples.
    const std::string wav = ReadFile(*Dir / "src.wav");
    // The first 36 bytes are the RIFF header and the format chunk; a data chunk of length zero
    // follows. The explicit 8 keeps the four zero bytes, at which a plain C string would end.
    WriteFile(dir / "empty.wav", wav.substr(0, 36) + std::string("data\0\0\0\0", 8));
    const std::string out = (dir / "out.aac").string();
    const std::vector<std::vector<std::string>> cases = {
        {(dir / "text.wav").string(), "-o", out},
        {(dir / "missing.wav").string(), "-o", out},
        {(dir / "empty.wav").string(), "-o", out},
        {"-q", "1000", (*Dir / "src.wav").string(), "-o", out},
        {"-x", (*Dir / "src.wav").string(), "-o", out},
        {"-o"},
        {"-"},
        {"-w", "-o", "-", "-"},
        {out, "-"},
        {(*Dir / "src.wav").string(), "-o", (dir / "no/such/folder.aac").string()},
    };
    for (auto args : cases) {
        args.insert(args.begin(), kFaac);
        const auto r = RunProcess(args);
        SCOPED_TRACE(args.back());
        EXPECT_EQ(r.exitCode, 1);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(r.err.rfind("faac: ", 0), 0u) << r.err;
        // The first line break must also be the last character. Empty text would pass here, since
        // both sides wrap to the same value, but the prefix test above rejects it.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        // Checked after every case, also those that never name this path as output.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(Faac, HelpDocumentsTheQualityMapping) {
    // Help that was asked for is a success and goes to standard output, unlike the errors above.
    const auto r = RunProcess({kFaac, "--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("-q 10 ~30 kbps"), std::string::npos);
    EXPECT_NE(r.out.find("-w"), std::string::npos);
}

} // namespace
} // namespace zelvic
