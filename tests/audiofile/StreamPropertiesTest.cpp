// Stream properties of Musepack, Monkey's Audio, WavPack and raw AAC: files
// made by the real encoders against ffprobe (and mpcdec for Musepack stream
// version 8, whose length ffprobe misjudges), and hand-made headers for what
// no encoder here writes.
#include "audiofile/AudioFile.h"
#include "audiofile/AudioFixtures.h"
#include "support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

namespace zelvic::test {

namespace fs = std::filesystem;

namespace {

// Low byte first, as the headers built below need it: 3990 (0x0F96) becomes 96 0F. The braces make
// a string of exactly two characters, so a zero byte is kept.
std::string U16(uint16_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
// The low half goes first, so 44100 (0xAC44) becomes 44 AC 00 00.
std::string U32(uint32_t v) {
    return U16(static_cast<uint16_t>(v & 0xFFFF)) + U16(static_cast<uint16_t>(v >> 16));
}

// A failed ASSERT leaves only this helper. The calling test is marked as failed but runs on, so
// later failures there may merely follow from the command that did not work.
void MustRun(const std::vector<std::string>& argv) {
    const ProcessResult r = RunProcess(argv);
    ASSERT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
}

struct FFprobe {
    double Duration = 0;
    uint32_t SampleRate = 0;
    int Channels = 0;
};
FFprobe ProbeStream(const fs::path& file) {
    const ProcessResult r =
        RunProcess({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                    "format=duration:stream=sample_rate,channels", "-of", "json", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    FFprobe p;
    // ffprobe prints the duration and the sample rate as JSON strings but the channels as a
    // number, hence the different conversions.
    p.Duration = std::stod(j["format"]["duration"].get<std::string>());
    p.SampleRate =
        static_cast<uint32_t>(std::stoul(j["streams"][0]["sample_rate"].get<std::string>()));
    p.Channels = j["streams"][0]["channels"].get<int>();
    return p;
}

// A small APEv2 tag with a picture written by mutagen, so that the tag's bytes
// would show in a length measured from the file's size.
void TagWithMutagen(const fs::path& file) {
    // The 60,000 bytes are large enough to notice: at 128 kbit/s they would add 3.75 seconds to a
    // length taken from the file size, well past the one second that ExpectLike allows.
    RunPython("import sys\nfrom mutagen.apev2 import APEv2, APEValue, BINARY\nt = APEv2()\n"
              "t['Title'] = 'x'\n"
              "t['Cover Art (Front)'] = APEValue(b'c.jpg\\0\\xff\\xd8\\xff\\xe0' + bytes(60000), "
              "BINARY)\nt.save(sys.argv[1])",
              {file.string()});
}

// What mutagen's reader of a format prints of a file's stream info (as "i").
ProcessResult MutagenInfo(const std::string& module, const std::string& type,
                          const std::string& values, const fs::path& file) {
    // The pieces are pasted into the Python source, so values must be an expression on i, and
    // several values separated by commas come out on one line with spaces between.
    return RunProcess({"/usr/bin/python3", "-c",
                       "import sys, mutagen." + module + " as m\ni = m." + type +
                           "(sys.argv[1]).info\nprint(" + values + ")",
                       file.string()});
}

// Duration() gives whole seconds while ffprobe gives fractions, so the lengths may differ by up to
// one second. Rate and channels must match exactly. A missing stream ends the comparison early, as
// the other fields would say nothing then.
void ExpectLike(const TQFDAudioFile& f, const FFprobe& p) {
    const TQFDAbstractFile& s = f.ActiveFileClass();
    ASSERT_TRUE(s.Exists());
    EXPECT_FALSE(f.IsUnknownFile());
    EXPECT_NEAR(s.Duration(), p.Duration, 1.0);
    EXPECT_EQ(s.SampleRate(), p.SampleRate);
    EXPECT_EQ(s.Channels(), p.Channels);
}

// The 32-byte header of Musepack stream version 7: frames, and byte 10 with
// the sample rate index and the profile nibble.
std::string SV7Header(uint8_t minor, uint32_t frames, uint8_t byte10) {
    // The low nibble of the fourth byte is the version 7 and the high nibble the minor version, so
    // 0x17 is 7.1. Magic, version, frames and two zero bytes take offsets 0 to 9, which puts
    // byte10 at offset 10.
    std::string h = "MP+" + std::string(1, static_cast<char>(minor)) + U32(frames);
    h += std::string(2, '\0') + static_cast<char>(byte10) + '\0';
    return h + std::string(32 - h.size(), '\0');
}

// The header of stream versions 4 and 5 as mutagen and TagLib read it: the version
// in bits 11-20 of the first word, 128 kbit/s in bits 23-31, the frames in the
// second word (version 4: its upper half).
std::string OldHeader(int version, uint32_t frames, uint8_t byte10) {
    // For version 5 the parts are 0x40000000 for the bit rate, 0x2800 for the version and 0x600,
    // together 0x40002E00.
    const uint32_t word0 = (128u << 23) | (uint32_t(version) << 11) | 0x600;
    // Version 4 has 16 bits for the count: 2,000 frames are stored as 0x07D00000, and a count
    // above 65,535 would lose its upper bits.
    std::string h = U32(word0) + U32(version == 4 ? frames << 16 : frames);
    h += std::string(2, '\0') + static_cast<char>(byte10);
    return h + std::string(32 - h.size(), '\0');
}

// "MAC " with the descriptor and header of version 3.98 and later.
std::string MonkeyNew(uint16_t version, uint16_t level, uint32_t blocksPerFrame,
                      uint32_t finalBlocks, uint32_t frames, uint16_t bits, uint16_t channels,
                      uint32_t rate) {
    // The 52 and 24 written here are the true sizes of the descriptor and of the header that
    // follows it. A field added to either part must change its number as well, since a reader may
    // use them to find the header.
    std::string d = "MAC " + U16(version) + U16(0) + U32(52) + U32(24) + U32(0) + U32(0) +
                    U32(1000) + U32(0) + U32(0) + std::string(16, '\x11');
    return d + U16(level) + U16(0) + U32(blocksPerFrame) + U32(finalBlocks) + U32(frames) +
           U16(bits) + U16(channels) + U32(rate);
}

// The layout before 3.98.
std::string MonkeyOld(uint16_t version, uint16_t level, uint16_t flags, uint16_t channels,
                      uint32_t rate, uint32_t frames, uint32_t finalBlocks, uint32_t peak) {
    // This layout has no field for the blocks in a frame and none for the bit depth, which has to
    // come from the flags. The peak is written whether or not the flags announce it.
    return "MAC " + U16(version) + U16(level) + U16(flags) + U16(channels) + U32(rate) + U32(44) +
           U32(0) + U32(frames) + U32(finalBlocks) + U32(peak);
}

// One ADTS header (MPEG-4 AAC LC, 44.1 kHz, stereo) of a frame of length bytes.
std::string ADTSFrame(uint32_t length, uint32_t fullness) {
    // The buffer has at least the 7 header bytes, but the length field gets the number asked for.
    // A frame can therefore claim 0 or 3 bytes, which the damaged cases need.
    std::string f(std::max<uint32_t>(length, 7), '\0');
    // The header is put together as one 56-bit number with the sync word in the top 12 bits. Bit
    // 40 says that no checksum follows, then come profile 1 (LC), rate index 4 (44.1 kHz) and
    // channel setup 2. The length keeps 13 bits, so a number above 8191 is cut down.
    const uint64_t bits = (uint64_t{0xFFF} << 44) | (uint64_t{1} << 40) | (uint64_t{1} << 38) |
                          (uint64_t{4} << 34) | (uint64_t{2} << 30) |
                          (uint64_t{length & 0x1FFF} << 13) | (uint64_t{fullness & 0x7FF} << 2);
    // The highest byte goes out first: for i = 0 the shift is 48, which gives the 0xFF the sync
    // word starts with.
    for (int i = 0; i < 7; ++i)
        f[static_cast<size_t>(i)] = static_cast<char>((bits >> (8 * (6 - i))) & 0xFF);
    return f;
}

} // namespace

// Runs each encoder case twice, before and after a tag is added, against figures taken from the
// untagged file.
TEST(WavPackStream, AgreesWithFFprobe) {
    TempDir dir;
    const fs::path wav = dir / "in.wav";
    MakeWave(wav, 3.5);
    const fs::path mono24 = dir / "mono24.wav";
    // A source with one channel and 24 bits at 48 kHz, so that depth, rate and channels cannot
    // pass as fixed values.
    MustRun({"ffmpeg", "-v", "error", "-i", wav.string(), "-ac", "1", "-ar", "48000", "-c:a",
             "pcm_s24le", mono24.string()});
    struct Case {
        const char* name;
        std::vector<std::string> argv; // "IN" and "OUT" are replaced
        int bits;
    };
    const Case cases[] = {
        {"lossless.wv", {"wavpack", "-q", "-y", "IN", "-o", "OUT"}, 16},
        {"hybrid.wv", {"wavpack", "-q", "-y", "-b256", "IN", "-o", "OUT"}, 16},
        {"mono24.wv", {"wavpack", "-q", "-y", "MONO", "-o", "OUT"}, 24},
        // FFmpeg's encoder keeps no RIFF header: the block header says it all.
        {"ffmpeg.wv", {"ffmpeg", "-v", "error", "-i", "IN", "-c:a", "wavpack", "OUT"}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / c.name;
        std::vector<std::string> argv;
        // The case table cannot know the temporary paths, so its placeholder words are replaced
        // here and other arguments pass through unchanged.
        for (const std::string& a : c.argv)
            argv.push_back(a == "IN"     ? wav.string()
                           : a == "MONO" ? mono24.string()
                           : a == "OUT"  ? out.string()
                                         : a);
        MustRun(argv);
        // The probe and the size below must be taken before the loop adds its tag, as they are the
        // reference for both rounds.
        const FFprobe probe = ProbeStream(out);
        // The rate of the audio as stored, lossless or not (never the PCM rate it
        // decodes to), and the same once a tag has been added.
        const double kbps = double(fs::file_size(out)) * 8 / probe.Duration / 1000;
        // The untagged round has to come first, because the tag stays in the file. Counted as
        // audio, the 60,000-byte picture would add about 137 kbit/s over 3.5 seconds, far beyond
        // the tolerance of 1.
        for (const bool tagged : {false, true}) {
            if (tagged) TagWithMutagen(out);
            TQFDAudioFile f;
            ASSERT_TRUE(f.LoadFromFile(out.string()));
            ExpectLike(f, probe);
            const TQFDAbstractFile& s = f.ActiveFileClass();
            EXPECT_EQ(s.FileType(), "APE");
            EXPECT_EQ(s.Version(), "WavePack (v. 4)");
            // The profile name is the stream version from the block header in decimal: 0x410 is
            // 1040.
            EXPECT_EQ(s.ProfileName(), "1040");
            EXPECT_EQ(s.BitsPerSample(), static_cast<uint32_t>(c.bits));
            EXPECT_NEAR(s.Bitrate(), kbps, 1.0);
            // FFmpeg writes a tag of its own.
            if (tagged) {
                EXPECT_TRUE(f.GetTags().APEv2);
            }
        }
    }
}

// DSD in WavPack: a DSF stream of random bits through the real encoder. The header
// names a quarter of the byte rate that FFmpeg, TagLib and mutagen report.
TEST(WavPackStream, DSDReportsItsByteRate) {
    TempDir dir;
    const fs::path dsf = dir / "in.dsf", wv = dir / "dsd.wv";
    constexpr uint32_t kRate = 2822400, kBlock = 4096;
    constexpr uint64_t kSamples = kRate; // one second of each channel
    // Rounded up to whole blocks, since DSF stores full blocks: 352,800 bytes for a channel are
    // 86.1 blocks of 4,096, so 87 are written.
    const uint64_t blocks = (kSamples / 8 + kBlock - 1) / kBlock;
    std::string data;
    uint32_t noise = 12345;
    // The factor 2 is for the two channels, whose blocks take turns. The sample count in the
    // header still says one second, so the filling of the last blocks is not played.
    for (uint64_t i = 0; i < blocks * kBlock * 2; ++i) {
        // The unsigned product wraps around at 32 bits by definition, and the fixed start value
        // gives the same bytes in each run.
        noise = noise * 1103515245 + 12345;
        data += static_cast<char>(noise >> 24);
    }
    const auto u64 = [](uint64_t v) { return U32(uint32_t(v)) + U32(uint32_t(v >> 32)); };
    // The chunk sizes count the chunk's own name and size field: these fields add up to 52 bytes.
    const std::string fmt = "fmt " + u64(52) + U32(1) + U32(0) + U32(2) + U32(2) + U32(kRate) +
                            U32(1) + u64(kSamples) + U32(kBlock) + U32(0);
    const std::string chunk = "data" + u64(12 + data.size()) + data;
    // The total covers the 28 bytes of this first chunk too. The zero after it is the place of a
    // metadata tag, meaning there is none.
    WriteFile(dsf, "DSD " + u64(28) + u64(28 + fmt.size() + chunk.size()) + u64(0) + fmt + chunk);
    MustRun({"wavpack", "-q", "-y", dsf.string(), "-o", wv.string()});
    const FFprobe probe = ProbeStream(wv);
    // 2,822,400 one-bit samples a second are 352,800 bytes a second. The comparison below rests on
    // ffprobe counting this way, so the test stops if it does not.
    ASSERT_EQ(probe.SampleRate, 352800u);

    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(wv.string()));
    ExpectLike(f, probe);
    const TQFDAbstractFile& s = f.ActiveFileClass();
    EXPECT_NEAR(s.Bitrate(), double(fs::file_size(wv)) * 8 / probe.Duration / 1000, 1.0);
}

// FLAC: the frames' bytes over the exact length, as TagLib and mutagen count; not
// the whole file (a large padding block here) over whole seconds.
TEST(FLACStream, BitRateOfTheAudioOverTheExactLength) {
    TempDir dir;
    const fs::path wav = dir / "in.wav", flac = dir / "short.flac";
    // The length lies just below a full second on purpose: cut to 1 second, it would nearly double
    // the bit rate.
    MakeWave(wav, 1.9);
    // Counted as audio, 200,000 bytes of padding would add about 842 kbit/s over 1.9 seconds.
    MustRun({"flac", "-s", "-f", "--padding=200000", wav.string(), "-o", flac.string()});
    for (const bool tagged : {false, true}) {
        SCOPED_TRACE(tagged ? "with an ID3v1 tag behind" : "plain");
        if (tagged) {
            std::string bytes = ReadFile(flac);
            // The 128 bytes of ID3v1 make about 0.5 kbit/s over 1.9 seconds, which is why the
            // tagged round allows mutagen a wider margin.
            WriteFile(flac, bytes + ID3v1Tag("t", "a", "b", "2001", "c", 1, 0));
        }
        const ProcessResult m = MutagenInfo("flac", "FLAC", "i.bitrate", flac);
        ASSERT_EQ(m.exitCode, 0) << m.err;
        TQFDAudioFile f;
        ASSERT_TRUE(f.LoadFromFile(flac.string()));
        const double mutagenKbps = std::stod(m.out) / 1000;
        if (!tagged) {
            EXPECT_NEAR(f.ActiveFileClass().Bitrate(), mutagenKbps, 1.0);
        } else {
            // mutagen counts the tag in; the rate must not move.
            EXPECT_NEAR(f.ActiveFileClass().Bitrate(), mutagenKbps, 2.0);
        }
        // 1,411 kbit/s is the rate of uncompressed 16-bit stereo at 44.1 kHz, which the stored
        // audio has to stay below.
        EXPECT_LT(f.ActiveFileClass().Bitrate(), 1411u);
    }
}

TEST(WavPackStream, LyingBlocksAreNotTrusted) {
    TempDir dir;
    const fs::path file = dir / "bad.wv";
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A 32-byte block header whose size field claims almost 4 GB. The cases add sub-blocks behind
    // it whose sizes are false as well, so neither number can be used without checking it against
    // the file.
    std::string header = "wvpk" + U32(0xFFFFFFF0) + U16(0x410) + std::string(2, '\0') + U32(44100) +
                         U32(0) + U32(44100) + U32(0) + U32(0);
    const Case cases[] = {
        {"block size past the end", header + "\x21\xFF" + "RIFF"},
        {"sub-block size past the block", header + "\xA1\xFF\xFF\xFF" + "RIFF"},
        {"RIFF header with a chunk of size 0",
         header + "\x21\x08RIFF" + U32(4) + "WAVEfmt " + U32(0)},
        {"no wvpk", "RIFF" + std::string(60, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(file, c.bytes);
        TQFDAudioFile f;
        ASSERT_TRUE(f.LoadFromFile(file.string()));
        // The end of the audio may not pass the real end of the file, whatever the block claims.
        // The Duration call has no expected value; it must merely return, also for the chunk of
        // size 0, on which a walk could stand still.
        EXPECT_LE(f.AudioEndPosition(), c.bytes.size());
        (void)f.ActiveFileClass().Duration();
    }
}

TEST(AACStream, AgreesWithFFprobe) {
    TempDir dir;
    const fs::path wav = dir / "in.wav";
    MakeWave(wav, 4);
    const fs::path ours = dir / "ours.aac", theirs = dir / "ffmpeg.aac";
    // One file comes from the faac program in the project's Encoders directory, the other from
    // FFmpeg, so the reader is not tested against a single encoder's habits.
    MustRun({(fs::path(ZELVIC_BIN_DIR) / "Encoders" / "faac").string(), "-o", ours.string(),
             wav.string()});
    MustRun({"ffmpeg", "-v", "error", "-i", wav.string(), "-c:a", "aac", "-b:a", "96k", "-f",
             "adts", theirs.string()});
    for (const fs::path& file : {ours, theirs}) {
        SCOPED_TRACE(file.filename().string());
        // ffprobe measures raw AAC by its size: only the untagged file can tell.
        const FFprobe probe = ProbeStream(file);
        // The tag would add 5 seconds at 96 kbit/s if the length came from the whole file. The
        // probe above is reused for the tagged round.
        for (const bool tagged : {false, true}) {
            if (tagged) TagWithMutagen(file);
            TQFDAudioFile f;
            ASSERT_TRUE(f.LoadFromFile(file.string()));
            ExpectLike(f, probe);
            const TQFDAbstractFile& s = f.ActiveFileClass();
            EXPECT_EQ(s.FileType(), "AAC");
            EXPECT_EQ(s.Version(), "MPEG-4");
            EXPECT_EQ(s.ProfileName(), "AAC LC");
            EXPECT_GT(s.Bitrate(), 60u);
            EXPECT_EQ(f.GetTags().APEv2, tagged);
            // With a tag the audio ends where the APEv2 tag begins, without one at the end of the
            // file.
            EXPECT_EQ(f.AudioEndPosition(), tagged ? f.APEv2Offset() : int64_t(s.FileSize()));
        }
    }
}

TEST(AACStream, HandMadeStreams) {
    TempDir dir;
    const fs::path file = dir / "a.aac";
    // One constant-rate frame of 372 bytes: 372 x 8 / 1024 x 44100 bit/s.
    WriteFile(file, ADTSFrame(372, 0x100) + ADTSFrame(372, 0x100));
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    const auto* aac = dynamic_cast<const TQFDAACFile*>(&f.ActiveFileClass());
    ASSERT_NE(aac, nullptr);
    // 372 x 8 / 1024 x 44100 is 128,165.6, rounded to the nearest bit here and given as 128 kbit/s
    // by Bitrate().
    EXPECT_EQ(aac->ExactBitRate(), 128166u);
    EXPECT_EQ(aac->Bitrate(), 128u);
    EXPECT_FALSE(aac->IsVBR());
    // A buffer fullness other than 0x7FF means a constant rate, so one frame is enough for the
    // reader and the second is not counted.
    EXPECT_EQ(aac->TotalFrames(), 1u);

    struct Case {
        const char* what;
        std::string bytes;
        uint32_t frames;
    };
    // Fullness 0x7FF means a variable rate, so these frames are walked and counted. A length below
    // the header's 7 bytes ends the walk before that frame counts, while a last frame that
    // overruns the file still counts. The 9000 is stored as 808 in 13 bits, still far more than
    // the 50 bytes kept.
    const Case cases[] = {
        {"frame length 0", ADTSFrame(0, 0x7FF) + std::string(100, '\0'), 0},
        {"frame length shorter than a header", ADTSFrame(3, 0x7FF), 0},
        {"bad sync after two frames", ADTSFrame(200, 0x7FF) + ADTSFrame(200, 0x7FF) + "junk", 2},
        {"last frame runs past the end",
         ADTSFrame(200, 0x7FF) + ADTSFrame(9000, 0x7FF).substr(0, 50), 2},
        {"no sync at all", std::string(500, 'x'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(file, c.bytes);
        ASSERT_TRUE(f.LoadFromFile(file.string()));
        // The pointer is fetched again after each load, so the check does not depend on the object
        // from the load before.
        aac = dynamic_cast<const TQFDAACFile*>(&f.ActiveFileClass());
        ASSERT_NE(aac, nullptr) << "raw AAC accepts any data";
        EXPECT_EQ(aac->TotalFrames(), c.frames);
    }

    // ADIF: a variable rate of 128,000 bit/s, AAC LC at 48 kHz, 2 front channels.
    std::string adif = "ADIF";
    std::vector<int> bits;
    // Adds the n lowest bits of v, highest first, as ADIF fields are not aligned to bytes: put(2,
    // 4) adds 0, 0, 1, 0.
    auto put = [&](uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            bits.push_back(static_cast<int>((v >> i) & 1));
    };
    put(0, 1);       // no copyright identifier
    put(0, 2);       // original, home
    put(1, 1);       // variable rate
    put(128000, 23); // bit rate
    put(0, 4);       // program elements - 1
    put(0, 4);       // element tag
    put(1, 2);       // LC
    put(3, 4);       // 48 kHz
    put(2, 4);       // front
    put(0, 4);       // side
    put(0, 4);       // back
    put(0, 2);       // low frequency
    // The fields above take 55 bits, so one zero bit fills the seventh byte. Without it the loop
    // below would read past the end of the vector.
    while (bits.size() % 8)
        bits.push_back(0);
    for (size_t i = 0; i < bits.size(); i += 8) {
        int byte = 0;
        for (size_t b = 0; b < 8; ++b)
            byte = byte << 1 | bits[i + b];
        adif += static_cast<char>(byte);
    }
    // The size is chosen for the length: 16,000 bytes x 8 at 128,000 bit/s make exactly 1 second.
    // The zeros also stand for the header fields that were not written.
    WriteFile(file, adif + std::string(16000 - adif.size(), '\0'));
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    const TQFDAbstractFile& s = f.ActiveFileClass();
    EXPECT_EQ(s.Version(), "MPEG-4");
    EXPECT_EQ(s.ProfileName(), "AAC LC");
    EXPECT_EQ(s.SampleRate(), 48000u);
    EXPECT_EQ(s.Channels(), 2);
    EXPECT_EQ(s.Bitrate(), 128u);
    EXPECT_EQ(s.Duration(), 1u);
    EXPECT_TRUE(s.IsVBR());
}

TEST(MusepackStream, StreamVersion8LengthMatchesMpcdec) {
    TempDir dir;
    const fs::path wav = dir / "in.wav", mpc = dir / "a.mpc";
    MakeWave(wav, 5.4);
    MustRun({"mpcenc", "--silent", "--overwrite", wav.string(), mpc.string()});
    // The decoder's own sample count, which it prints to the error stream, is the reference for
    // the length. It is taken before any tag is added.
    const ProcessResult decoded = RunProcess({"mpcdec", mpc.string(), (dir / "out.wav").string()});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(decoded.err, m, std::regex("(\\d+) samples decoded")))
        << decoded.err;
    const double seconds = std::stod(m[1]) / 44100.0;

    // The tag goes in before the copy with the leading ID3v2 is made, so both files end with the
    // same APEv2 tag.
    TagWithMutagen(mpc);
    // A leading ID3v2 tag is skipped by both loads and never kept.
    WriteFile(dir / "id3.mpc", ID3v2WithTitle("v2") + ReadFile(mpc));
    for (const char* name : {"a.mpc", "id3.mpc"}) {
        SCOPED_TRACE(name);
        // The light load and the full load must agree on the stream, on where the audio starts and
        // on the tags found.
        for (const bool light : {false, true}) {
            TQFDAudioFile f;
            ASSERT_TRUE(light ? f.LoadFilePropertiesFromFile((dir / name).string())
                              : f.LoadFromFile((dir / name).string()));
            const auto* s = dynamic_cast<const TQFDAudioFileMPCFile*>(&f.ActiveFileClass());
            ASSERT_NE(s, nullptr);
            EXPECT_TRUE(s->IsSV8());
            EXPECT_EQ(s->Version(), "MPC/MusePack SV8");
            EXPECT_NEAR(s->Duration(), seconds, 1.0);
            EXPECT_EQ(s->SampleRate(), 44100u);
            EXPECT_EQ(s->Channels(), 2);
            EXPECT_TRUE(s->IsVBR());
            // The audio packets over the exact length: the tag does not count.
            const double audio = double(s->APEnd() - s->APStart());
            EXPECT_NEAR(s->Bitrate(), audio * 8 / seconds / 1000, 1.0);
            EXPECT_FALSE(f.GetTags().ID3v2);
            EXPECT_EQ(f.AudioStartPosition(),
                      name == std::string("id3.mpc") ? ID3v2WithTitle("v2").size() : 0u);
            EXPECT_TRUE(f.GetTags().APEv2);
        }
    }
}

TEST(MusepackStream, HeadersOfOlderStreamVersions) {
    struct Case {
        const char* what;
        std::string header;
        bool recognised;
        std::string version;
        std::string profile;
        uint32_t rate;
        uint32_t duration;
    };
    // A frame has 1,152 samples, and the length is rounded to the nearest second: 10,000 frames at
    // 44.1 kHz are 261.2 and give 261, 100 frames are 2.6 and give 3. In byte 10 the high nibble
    // is the profile and the low bits pick the rate.
    const Case cases[] = {
        {"7, 10,000 frames, standard", SV7Header(0x07, 10000, 0xA0), true, "MPC/MusePack SV7",
         "Standard", 44100, 261},
        {"7.1, insane at 48 kHz", SV7Header(0x17, 10000, 0xC1), true, "MPC/MusePack SV71", "Insane",
         48000, 240},
        {"7, unknown profile nibble", SV7Header(0x07, 100, 0x20), true, "MPC/MusePack SV7",
         "Unknown", 44100, 3},
        {"7, no frames", SV7Header(0x07, 0, 0x03), true, "MPC/MusePack SV7", "Unknown", 32000, 0},
        {"4: version bits 3", std::string("\x00\x06", 2) + std::string(30, '\0'), true,
         "MPC/MusePack SV4", "Unknown", 44100, 0},
        // Before version 7 every stream is 44.1 kHz; byte 10 holds no rate index.
        {"5, 1,000 frames, byte 10 as a 32 kHz index", OldHeader(5, 1000, 0x02), true,
         "MPC/MusePack SV5", "Unknown", 44100, 26},
        {"4, 2,000 frames, byte 10 as a 32 kHz index", OldHeader(4, 2000, 0x02), true,
         "MPC/MusePack SV4", "Unknown", 44100, 52},
        {"unknown version", "MP+" + std::string(1, '\x08') + std::string(28, '\0'), false, "", "",
         0, 0},
        {"header cut short", SV7Header(0x07, 10000, 0xA0).substr(0, 20), false, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQFDMemoryStream stream(c.header);
        TQFDAudioFileMPCFile mpc;
        mpc.LoadFromStream(stream, "", 0);
        ASSERT_EQ(mpc.Exists(), c.recognised);
        // A header that is not recognised has no fields worth checking, only the fact that it was
        // refused.
        if (!c.recognised) continue;
        EXPECT_EQ(mpc.Version(), c.version);
        EXPECT_EQ(mpc.ProfileName(), c.profile);
        EXPECT_EQ(mpc.SampleRate(), c.rate);
        EXPECT_EQ(mpc.Duration(), c.duration);
    }
    // With a 5,000,000-byte file and no tags the bit rate follows the frames.
    TQFDMemoryStream big(SV7Header(0x07, 10000, 0xA0) + std::string(5000000 - 32, '\x5A'));
    TQFDAudioFileMPCFile mpc;
    mpc.LoadFromStream(big, "", 0);
    // The rate is worked out in this separate call, here with zeros for the tags: 5,000,000 x 8
    // bits over 261.2 seconds are 153 kbit/s.
    mpc.RecalcualteBitrate(0, 0, 0);
    EXPECT_EQ(mpc.Bitrate(), 153u);
}

// The same headers through mutagen, an independent reader of these old versions.
TEST(MusepackStream, OldStreamVersionsAgreeWithMutagen) {
    TempDir dir;
    for (const int version : {4, 5}) {
        SCOPED_TRACE(version);
        const fs::path file = dir / ("sv" + std::to_string(version) + ".mpc");
        // Byte 10 is not zero, so a reader that took the sample rate of these versions from it
        // would differ from mutagen. The 3,000 frames make about 78 seconds.
        WriteFile(file, OldHeader(version, 3000, 0x02) + std::string(20000, '\x5A'));
        const ProcessResult m =
            MutagenInfo("musepack", "Musepack", "i.version, i.sample_rate, i.length", file);
        ASSERT_EQ(m.exitCode, 0) << m.err;
        int mVersion = 0;
        uint32_t mRate = 0;
        double mLength = 0;
        // The order must match the expressions handed to MutagenInfo above.
        std::istringstream(m.out) >> mVersion >> mRate >> mLength;
        // Makes sure that mutagen sees the version OldHeader was asked for, before its other
        // figures are used as a reference.
        ASSERT_EQ(mVersion, version) << m.out;
        TQFDAudioFile f;
        ASSERT_TRUE(f.LoadFromFile(file.string()));
        const TQFDAbstractFile& s = f.ActiveFileClass();
        EXPECT_EQ(s.Version(), "MPC/MusePack SV" + std::to_string(version));
        EXPECT_EQ(s.SampleRate(), mRate);
        EXPECT_NEAR(s.Duration(), mLength, 1.0);
    }
}

TEST(MusepackStream, DamagedPacketsEndTheWalk) {
    // A stream header packet of 14 (0x0e) bytes, a size that includes the key and the size byte
    // itself. The sample count has 7 bits in each byte: 8 x 16384 + 9 x 128 + 76 = 132,300, or 3
    // seconds at 44.1 kHz.
    const std::string sh =
        std::string("SH\x0e", 3) + "CRC!" + '\x08' + "\x88\x89\x4c" + '\0' + "\x1b\x1b";
    // Where the header packet is whole, the damage behind it must not cost the sample count
    // already read. Where the size runs on for nine bytes, no header is read and the count stays
    // 0.
    const struct {
        const char* what;
        std::string bytes;
        uint32_t samples;
    } cases[] = {
        {"size 0", "MPCK" + sh + std::string("AP\x00", 3) + std::string(50, 'a'), 132300},
        {"size past the end", "MPCK" + sh + std::string("AP\x7F", 3), 132300},
        {"unknown key", "MPCK" + sh + "ZZ\x05xxx", 132300},
        {"nine size bytes", "MPCK" + std::string("SH") + std::string(9, '\xFF'), 0},
        {"rate index beyond the table", "MPCK" + sh.substr(0, sh.size() - 2) + "\xE0\x10", 132300},
        {"magic only", "MPCK", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TQFDMemoryStream stream(c.bytes);
        TQFDAudioFileMPCFile mpc;
        mpc.LoadFromStream(stream, "", 0);
        // The four magic bytes are enough for the stream to be recognised, even with nothing
        // usable behind them.
        EXPECT_TRUE(mpc.Exists());
        EXPECT_EQ(mpc.FrameCount(), c.samples);
        // 44.1 kHz also stands in when there is no header packet, or when its rate index has no
        // entry.
        EXPECT_EQ(mpc.SampleRate(), 44100u);
        // No result is checked: the call must also come through with a sample count of 0, where
        // there is no length to divide by.
        mpc.RecalcualteBitrate(0, 0, 0);
    }
}

TEST(MonkeyStream, HeaderFields) {
    struct Case {
        const char* what;
        std::string bytes;
        bool recognised;
        std::string version;
        std::string profile;
        uint32_t duration;
        uint8_t channels;
        uint32_t bits;
    };
    // The last frame has its own block count: 60 x 73,728 + 1,000 blocks at 44.1 kHz are 100.3
    // seconds and give 100. In the old layout the blocks follow from version and level, 294,912
    // for 3.95 and 73,728 for 3.80 extra high. Flag 0x1 means 8 bits, 0x8 means 24, neither means
    // 16. A level without a name is shown as its number.
    const Case cases[] = {
        {"3.99, normal", MonkeyNew(3990, 2000, 73728, 1000, 61, 16, 2, 44100), true,
         "Monkey Audio (v. 3.99)", "Normal", 100, 2, 16},
        {"3.99, level 2500", MonkeyNew(3990, 2500, 73728, 1000, 61, 24, 1, 48000), true,
         "Monkey Audio (v. 3.99)", "2500", 92, 1, 24},
        {"3.99, extra high", MonkeyNew(3990, 4000, 73728, 100, 1, 16, 2, 44100), true,
         "Monkey Audio (v. 3.99)", "Extra High", 0, 2, 16},
        {"3.95, 8 bits", MonkeyOld(3950, 3000, 0x1, 2, 44100, 3, 100, 0), true,
         "Monkey Audio (v. 3.95)", "High", 13, 2, 8},
        {"3.80, extra high", MonkeyOld(3800, 4000, 0x8, 2, 44100, 10, 0, 0), true,
         "Monkey Audio (v. 3.80)", "Extra High", 15, 2, 24},
        {"sample rate 0", MonkeyNew(3990, 2000, 73728, 1000, 61, 16, 2, 0), false, "", "", 0, 0, 0},
        {"no frames", MonkeyNew(3990, 2000, 73728, 1000, 0, 16, 2, 44100), false, "", "", 0, 0, 0},
        {"header cut short", MonkeyNew(3990, 2000, 73728, 1000, 61, 16, 2, 44100).substr(0, 60),
         false, "", "", 0, 0, 0},
        {"lower-case identifier", "mac " + MonkeyOld(3950, 1000, 0, 2, 44100, 3, 100, 0).substr(4),
         true, "Monkey Audio (v. 3.95)", "Fast", 13, 2, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQFDMemoryStream stream(c.bytes);
        TQFDAudioFileMonkeyFile ape;
        ape.LoadFromStream(stream, "", 0);
        ASSERT_EQ(ape.Exists(), c.recognised);
        if (!c.recognised) continue;
        EXPECT_EQ(ape.Version(), c.version);
        EXPECT_EQ(ape.ProfileName(), c.profile);
        EXPECT_EQ(ape.Duration(), c.duration);
        EXPECT_EQ(ape.Channels(), c.channels);
        EXPECT_EQ(ape.BitsPerSample(), c.bits);
    }
    // The peak level of the old layout, as a share of full scale.
    TQFDMemoryStream peak(MonkeyOld(3950, 2000, 0x20, 2, 44100, 3, 100, 16384));
    TQFDAudioFileMonkeyFile ape;
    ape.LoadFromStream(peak, "", 0);
    // Flag 0x20 in the header is what makes the peak field count as present.
    EXPECT_TRUE(ape.HasPeakLevel());
    EXPECT_DOUBLE_EQ(ape.PeakLevelRatio(), 12.5);
}

// Through the audio file object: the ID3v2 tag in front is skipped, the
// APEv2 tag and ID3v1 at the end are not counted in the bit rate.
TEST(MonkeyStream, BitRateLeavesOutTheTags) {
    TempDir dir;
    const fs::path file = dir / "a.ape";
    const std::string head = MonkeyNew(3990, 2000, 73728, 1000, 61, 16, 2, 44100);
    // The header is part of the 1,000,000 bytes, the same number the expected bit rate is worked
    // out from.
    const std::string audio = head + std::string(1000000 - head.size(), '\x33');
    WriteFile(file, ID3v2WithTitle("front") + audio);
    TagWithMutagen(file);
    TQFDAudioFile f;
    ASSERT_TRUE(f.LoadFromFile(file.string()));
    const TQFDAbstractFile& s = f.ActiveFileClass();
    ASSERT_EQ(s.FileType(), "APE");
    // 1,000,000 bytes over 61 frames less one of 73,728 samples and 1,000 more.
    const double seconds = (60.0 * 73728 + 1000) / 44100;
    // 8,000,000 bits over 100.3 seconds are 79.7 and round to 80 kbit/s. With the picture of the
    // tag counted in it would be about 85.
    EXPECT_EQ(s.Bitrate(), static_cast<uint32_t>(std::lround(1000000 * 8 / seconds / 1000)));
    // The APEv2 tag has a title as well, "x", so the answer shows which tag is asked first.
    EXPECT_EQ(f.GetTitle(), "front") << "ID3v2 comes first for Monkey's Audio";
    EXPECT_EQ(f.AudioStartPosition(), ID3v2WithTitle("front").size());
    // The audio is exactly as long as it was before tagging: it starts behind the ID3v2 tag and
    // ends where the APEv2 tag begins.
    EXPECT_EQ(f.AudioEndPosition(), f.AudioStartPosition() + audio.size());
}

} // namespace zelvic::test
