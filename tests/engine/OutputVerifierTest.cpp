// Verification of outputs: what a run fed to the encoder against what the output
// decodes to.

#include "engine/OutputVerifier.h"

#include "engine/bass/Bass.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace zelvic {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Builds one WAV and a set of copies whose relation to it is known (equal, quieter, shortened,
// cut, altered or not audio), then checks what the verifier says about each. The WAV's decoded PCM
// stands for what a run fed to the encoder, and a table pairs each copy with its encoder mode and
// the words expected in the answer.
void Ffmpeg(std::vector<std::string> args) {
    args.insert(args.begin(), {"ffmpeg", "-v", "error", "-y"});
    const auto r = test::RunProcess(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

TEST(OutputVerifier, TheLengthAndTheAudioOfALosslessOutputMustAgree) {
    ASSERT_TRUE(BASS_Init(-1, 44100, 0)); // as the encode thread does
    TempDir dir;
    const std::string fedWave = (dir / "fed.wav").string();
    test::MakeWave(fedWave, 1.5);
    const std::string pcm = test::DecodePcm(fedWave);
    const auto out = [&](const char* name) { return (dir / name).string(); };
    Ffmpeg({"-i", fedWave, out("same.flac")});
    Ffmpeg({"-i", fedWave, "-af", "volume=0.9", out("quieter.flac")});
    Ffmpeg({"-i", fedWave, "-t", "1.2", out("short.flac")});
    Ffmpeg({"-i", fedWave, "-t", "1.2", out("short.mp3")});
    Ffmpeg({"-i", fedWave, out("whole.mp3")});
    test::WriteFile(out("noise.flac"), std::string(5000, 'x'));
    Ffmpeg({"-i", fedWave, out("same.wv")});
    Ffmpeg({"-i", fedWave, "-af", "volume=0.9", out("quieter.wv")});
    Ffmpeg({"-i", fedWave, out("same.wav")});
    // Outputs cut short on the disc, and one sample changed in the middle.
    for (const char* name : {"same.flac", "same.wv"}) {
        const std::string whole = test::ReadFile(out(name));
        test::WriteFile(out((std::string("cut-") + name).c_str()),
                        whole.substr(0, whole.size() * 2 / 3));
    }
    std::string altered = test::ReadFile(out("same.wav"));
    // Flips one bit in the middle of the file and leaves its size alone, so a length check passes
    // and only the comparison of the audio can notice.
    altered[altered.size() / 2] ^= 0x10;
    test::WriteFile(out("altered.wav"), altered);

    // The two lossy rows show the split: whole.mp3 agrees though MP3 does not keep the samples,
    // while short.mp3 fails on length, 1.2 s against 1.5 s fed. Nothing creates gone.flac, so its
    // row covers a missing output.
    const struct {
        const char* file;
        TEncoderMode mode;
        const char* reason; // "" when the output agrees, nullptr for any failure
    } cases[] = {
        {"same.flac", emToFLAC, ""},
        {"quieter.flac", emToFLAC, "audio differs"},
        {"short.flac", emToFLAC, "length"},
        {"whole.mp3", emToMP3, ""},
        {"short.mp3", emToMP3, "length"},
        {"noise.flac", emToFLAC, "cannot be decoded"},
        {"gone.flac", emToFLAC, "cannot be decoded"},
        {"cut-same.flac", emToFLAC, nullptr},
        {"same.wv", emToWAVPack, ""},
        {"quieter.wv", emToWAVPack, "audio differs"},
        {"cut-same.wv", emToWAVPack, nullptr},
        {"same.wav", emToWAVE, ""},
        {"altered.wav", emToWAVE, "audio differs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TFedPcm fed;
        fed.Rate = 44100;
        fed.Channels = 2;
        fed.HashAudio = true;
        fed.Add(pcm.data(), pcm.size());
        const std::string why = VerifyEncodedOutput(out(c.file), c.mode, fed);
        // The null test has to come first, since the next branch reads the first character of the
        // reason.
        if (!c.reason)
            EXPECT_NE(why, "");
        else if (*c.reason == 0)
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    BASS_Free();
}

} // namespace
} // namespace zelvic
