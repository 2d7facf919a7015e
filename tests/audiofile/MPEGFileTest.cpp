/*
 * Checks the MPEG audio reader on byte strings built in memory and on files made by real encoders.
 * Helpers assemble frames, Load parses them from a memory stream, and the cases read back frame
 * position, bitrate, duration, VBR data or encoder name. The synthetic cases pin numbers that
 * follow from the header bits, while the encoder cases compare against ffprobe with tolerances.
 * Forbidden fields and unconfirmed headers must leave Exists false, and noise must not crash the
 * parser. The rounding helper and the fallback reader for unknown files are covered alongside.
 */
#include "audiofile/MPEGFile.h"

#include "audiofile/AbstractFile.h"
#include "audiofile/AudioFixtures.h"
#include "support/TestSupport.h"
#include "tags/Stream.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace zelvic::test {

namespace {

// The stream lives only inside this call, so whatever the tests query later must already have been
// read into the returned object. The offset is where the search for frames starts, such as the
// size of a leading ID3v2 tag.
std::unique_ptr<TQFDAudioFileMPEGFile> Load(const std::string& bytes, int32_t offset = 0) {
    TQFDMemoryStream stream(bytes);
    auto mpeg = std::make_unique<TQFDAudioFileMPEGFile>();
    mpeg->LoadFromStream(stream, "", offset);
    return mpeg;
}

// A Xing frame: header, 32 bytes of side information, then the Xing header.
std::string XingFrame(uint32_t frames, uint32_t bytes, const std::string& vendor) {
    std::string f = MPEGFrame(0xFB, 0x90, 0x44, 417);
    // Header byte 0x44 announces joint stereo, for which MPEG 1 Layer III has 32 bytes of side
    // information; 4 + 32 puts the Xing header at offset 36.
    std::fill(f.begin() + 4, f.begin() + 36, '\0');
    std::string x = "Xing";
    // Flags 0x0F announce four optional fields: frame count, byte count, seek table and quality.
    // The explicit length keeps the zero bytes, which would otherwise end the literal.
    x += std::string("\0\0\0\x0F", 4);
    for (uint32_t v : {frames, bytes})
        x += std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    // So far x holds 16 bytes; 100 bytes of seek table and the three high bytes of the quality
    // value bring it to 119. The low quality byte makes 120, which is where the vendor text has to
    // start.
    x.resize(119, '\0');
    x += '\x64';
    x += vendor;
    f.replace(36, x.size(), x);
    return f;
}

} // namespace

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(3.4999), 3);
    EXPECT_EQ(RoundHalfEven(-0.5), 0);
    // This is the average bitrate of the Xing case below: 5000000 × 8 × 44100 / (10000 × 1152) =
    // 153125 bit/s.
    EXPECT_EQ(RoundHalfEven(153.125), 153);
}

TEST(MPEGFile, FrameSizeFollowsBitrateSampleRateAndPadding) {
    const auto plainPtr = Load(CBRFrames(4));
    auto& plain = *plainPtr;
    ASSERT_TRUE(plain.Exists());
    // 144 × 128000 / 44100 is 417.96 and is cut, not rounded, to 417.
    EXPECT_EQ(plain.FrameSize(), 417);
    EXPECT_EQ(plain.Version(), "MPEG 1 (Layer III)");
    EXPECT_EQ(plain.Bitrate(), 128u);
    EXPECT_EQ(plain.SampleRate(), 44100u);
    EXPECT_FALSE(plain.IsVBR());
    EXPECT_EQ(plain.FileType(), "MPEG");

    // 0x92 differs from 0x90 only in the padding bit, which adds one byte; the next header must
    // then be looked for at 418.
    const auto paddedPtr = Load(MPEGFrame(0xFB, 0x92, 0x44, 418) + CBRFrames(2));
    auto& padded = *paddedPtr;
    ASSERT_TRUE(padded.Exists());
    EXPECT_EQ(padded.FrameSize(), 418);
}

TEST(MPEGFile, XingHeaderGivesLengthAndAverageBitrate) {
    const auto mpegPtr = Load(XingFrame(10000, 5000000, "LAME3.99r") + CBRFrames(3));
    auto& mpeg = *mpegPtr;
    ASSERT_TRUE(mpeg.Exists());
    EXPECT_TRUE(mpeg.IsVBR());
    EXPECT_EQ(mpeg.VBR().ID, "Xing");
    // 10000 frames × 1152 samples / 44100 Hz = 261.2 s. The length comes from the Xing frame
    // count, not from the four short frames actually present.
    EXPECT_EQ(mpeg.Duration(), 261u);
    EXPECT_EQ(mpeg.Bitrate(), 153u);
    EXPECT_EQ(mpeg.ProfileName(), "LAME 3.99");
}

TEST(MPEGFile, VBRIHeaderNamesFhG) {
    std::string f = MPEGFrame(0xFB, 0x90, 0x44, 417);
    std::fill(f.begin() + 4, f.begin() + 36, '\0');
    // "VBRI", version, delay, quality, bytes, frames.
    const std::string vbri = std::string("VBRI\0\x01\0\0\0\x4B", 10) +
                             std::string("\0\x4C\x4B\x40", 4) + std::string("\0\0\x27\x10", 4);
    f.replace(36, vbri.size(), vbri);
    const auto mpegPtr = Load(f + CBRFrames(3));
    const auto& mpeg = *mpegPtr;
    ASSERT_TRUE(mpeg.IsVBR());
    EXPECT_EQ(mpeg.VBR().ID, "VBRI");
    EXPECT_EQ(mpeg.VBR().Scale, 0x4B);
    // The fields are big-endian: 0x004C4B40 is 5000000 and 0x00002710 is 10000, the same totals as
    // in the Xing case, hence the same 261 seconds below.
    EXPECT_EQ(mpeg.VBR().Bytes, 5000000u);
    EXPECT_EQ(mpeg.VBR().Frames, 10000u);
    EXPECT_EQ(mpeg.ProfileName(), "FhG");
    EXPECT_EQ(mpeg.Duration(), 261u);
}

TEST(MPEGFile, VendorTextAtTheEndNamesTheEncoder) {
    std::string frames = CBRFrames(6);
    // Nine bytes replace nine, so the frame headers stay where they were; the text lands inside
    // the last frame.
    frames.replace(frames.size() - 300, 9, "LAME3.99r");
    EXPECT_EQ(Load(frames)->ProfileName(), "LAME 3.99");

    std::string gogo = CBRFrames(6);
    gogo.replace(gogo.size() - 20, 8, "GOGO1.23");
    EXPECT_EQ(Load(gogo)->ProfileName(), "GoGo");
}

TEST(MPEGFile, ZerosBehindTheID3v2TagAreSkipped) {
    const std::string id3 = ID3v2WithTitle("x");
    const std::string bytes = id3 + std::string(20000, '\0') + CBRFrames(300);
    const auto mpegPtr = Load(bytes, static_cast<int32_t>(id3.size()));
    auto& mpeg = *mpegPtr;
    ASSERT_TRUE(mpeg.Exists());
    EXPECT_EQ(mpeg.Frame().StreamPosition, static_cast<int64_t>(id3.size() + 20000));
    // Position counts from the start of the search window and StreamPosition from the start of the
    // stream, so 0 means the window began right behind the zeros.
    EXPECT_EQ(mpeg.Frame().Position, 0);
    // Only the frames count as audio: 300 × 417 bytes at 128 kbit/s.
    EXPECT_EQ(mpeg.Duration(), static_cast<uint32_t>(RoundHalfEven(300 * 417 * 8 / 128000.0)));
    // The file size still includes tag and zeros. The duration does not: the frames alone give 7.8
    // s, rounded to 8, whereas counting the 20000 zeros would give 9.
    EXPECT_EQ(mpeg.FileSize(), bytes.size());
}

TEST(MPEGFile, FramesFarBehindJunkAreFoundInLaterWindows) {
    // Window 1 covers 0..3457, window 2 3458..6915, window 3 starts 8192 later.
    const std::string junk(3458 * 2 + 8192 + 100, '\x11');
    const auto mpegPtr = Load(junk + CBRFrames(10));
    auto& mpeg = *mpegPtr;
    ASSERT_TRUE(mpeg.Exists());
    EXPECT_EQ(mpeg.Frame().StreamPosition, static_cast<int64_t>(junk.size()));
    // The third window starts at 6916 + 8192 = 15108 and the first frame at 15208.
    EXPECT_EQ(mpeg.Frame().Position, 100);
}

TEST(MPEGFile, ForbiddenHeaderFieldsAreNeverAccepted) {
    struct Case {
        const char* what;
        uint8_t b1, b2, b3;
    };
    const Case cases[] = {
        {"bit rate index 15", 0xFB, 0xF0, 0x44}, {"bit rate index 0", 0xFB, 0x00, 0x44},
        {"emphasis 2", 0xFB, 0x90, 0x46},        {"sample rate 3", 0xFB, 0x9C, 0x44},
        {"reserved version", 0xEB, 0x90, 0x44},  {"reserved layer", 0xF9, 0x90, 0x44},
    };
    for (const Case& c : cases) {
        std::string bytes;
        // Repeating the frame puts a like header every 417 bytes, so a missing successor is not
        // what gets these rejected; the forbidden field has to be.
        for (int i = 0; i < 8; ++i)
            bytes += MPEGFrame(c.b1, c.b2, c.b3, 417);
        EXPECT_FALSE(Load(bytes)->Exists()) << c.what;
    }
}

TEST(MPEGFile, AHeaderNotConfirmedByTheNextIsRejected) {
    // A lone sync word in noise, followed by noise where the next header should be.
    std::string bytes = MPEGFrame(0xFB, 0x90, 0x44, 417) + std::string(3000, '\x22');
    EXPECT_FALSE(Load(bytes)->Exists());
}

TEST(MPEGFile, GarbageNeverCrashes) {
    // The fixed seed makes a failing input repeatable. Nothing is asserted about the random data,
    // as it could hold plausible headers by chance; returning at all is the test. The sizes reach
    // from less than a four-byte header to exactly one 3458-byte window and beyond.
    std::mt19937 rng(7);
    for (size_t size : {0u, 1u, 3u, 4u, 10u, 200u, 3458u, 5000u, 70000u}) {
        std::string bytes(size, '\0');
        for (auto& ch : bytes)
            ch = static_cast<char>(rng() & 0xFF);
        Load(bytes, static_cast<int32_t>(size / 2));
    }
    // An offset past the end.
    EXPECT_FALSE(Load("abc", 1000)->Exists());
    // Only zeros.
    EXPECT_FALSE(Load(std::string(200000, '\0'))->Exists());
}

TEST(UnknownFile, ReportsOnlyTheSize) {
    TQFDMemoryStream stream(std::string(1234, 'x'));
    TQFDAudioFileUnknownFile unknown;
    unknown.LoadFromStream(stream, "x", 0);
    // Exists is true here although the content is no audio at all, so it must not be read as a
    // sign of a known format.
    EXPECT_TRUE(unknown.Exists());
    EXPECT_EQ(unknown.Version(), "N/A");
    EXPECT_EQ(unknown.ProfileName(), "N/A");
    EXPECT_EQ(unknown.FileType(), "DB");
    EXPECT_EQ(unknown.FileSize(), 1234u);
    EXPECT_EQ(unknown.Bitrate(), 0u);
    EXPECT_FALSE(unknown.IsVBR());
}

// Real encoders against ffprobe.
TEST(MPEGFile, AgreesWithFFprobeOnRealFiles) {
    TempDir dir;
    struct Case {
        std::string name;
        std::vector<std::string> lame; // empty: Layer II from ffmpeg
        std::string version;
        uint32_t sampleRate;
        bool vbr;
    };
    const Case cases[] = {
        {"cbr.mp3", {"-b", "128"}, "MPEG 1 (Layer III)", 44100, false},
        {"vbr.mp3", {"-V", "2"}, "MPEG 1 (Layer III)", 44100, true},
        {"abr.mp3", {"--abr", "160"}, "MPEG 1 (Layer III)", 44100, true},
        {"mpeg2.mp3", {"--resample", "22.05", "-b", "64"}, "MPEG 2 (Layer III)", 22050, false},
        {"mpeg2vbr.mp3", {"--resample", "24", "-V", "4"}, "MPEG 2 (Layer III)", 24000, true},
        {"mpeg25.mp3", {"--resample", "8", "-b", "24"}, "MPEG 2.5 (Layer III)", 8000, false},
        {"mono.mp3", {"-m", "m", "-b", "64"}, "MPEG 1 (Layer III)", 44100, false},
        {"layer2.mp2", {}, "MPEG 1 (Layer II)", 44100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = c.lame.empty()
                              ? MakeFFmpegAudio(dir.path(), c.name,
                                                {"-ar", "44100", "-c:a", "mp2", "-b:a", "192k"}, 12)
                              : MakeLameMP3(dir.path(), c.name, c.lame, 12);
        const ProbeResult probe = Probe(path);
        TQFDFileStream stream(path.string(), TQFDFileStream::TMode::fmOpenRead);
        TQFDAudioFileMPEGFile mpeg;
        mpeg.LoadFromStream(stream, path.string(), 0);
        ASSERT_TRUE(mpeg.Exists());
        EXPECT_EQ(mpeg.Version(), c.version);
        EXPECT_EQ(mpeg.SampleRate(), probe.SampleRate);
        EXPECT_EQ(mpeg.SampleRate(), c.sampleRate);
        EXPECT_EQ(mpeg.IsVBR(), c.vbr);
        EXPECT_NEAR(mpeg.Duration(), probe.Duration, 1.0);
        // Bitrate is in kbit/s and ffprobe's in bit/s, hence the factor; at 128000 bit/s the 2 %
        // allow 2560 either way.
        EXPECT_NEAR(mpeg.Bitrate() * 1000.0, probe.Bitrate, probe.Bitrate * 0.02);
        EXPECT_NE(mpeg.FileTime(), 0u);
        if (c.vbr) {
            EXPECT_EQ(mpeg.ProfileName(), "LAME 3.10");
        }
    }
}

} // namespace zelvic::test
