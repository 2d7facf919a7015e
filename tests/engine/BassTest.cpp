// The decoding layer against real files made by the real encoders, checked with
// FFmpeg's own command-line decode and ffprobe.

#include "engine/bass/Bass.h"

#include "app/ACGlobal.h"
#include "app/SecretStore.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <thread>

namespace zelvic {
namespace {

using test::ReadFile;
using test::RunProcess;
using test::TempDir;
using test::WriteFile;
namespace fs = std::filesystem;

// Without BASS_STREAM_DECODE the layer refuses to open a stream, which the end of
// BadSourcesGiveTheLibraryErrorCodes checks by passing 0 instead.
constexpr DWORD kDecode = BASS_STREAM_DECODE | BASS_UNICODE;

// ASSERT_EQ needs a void function and returns from this one only. A caller goes on after a failed
// command, so later checks have to notice the missing file.
void RunOk(const std::vector<std::string>& argv) {
    const auto r = RunProcess(argv);
    ASSERT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
}

// With nokey=1 ffprobe prints bare values, one per line, in its own field order rather than the
// order asked for. The trailing line ends are cut so that a single value compares directly, while
// several stay joined by "\n". The exit code is not looked at, so a failed probe shows up as a
// mismatch in the caller.
std::string Probe(const fs::path& file, const std::string& entries) {
    auto r = RunProcess({"ffprobe", "-v", "error", "-show_entries", entries, "-of",
                         "default=noprint_wrappers=1:nokey=1", file.string()});
    while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == '\r'))
        r.out.pop_back();
    return r.out;
}

double ProbeDuration(const fs::path& file) {
    const std::string d = Probe(file, "format=duration");
    // An empty answer becomes -1, which no expected duration here comes near, so a failed probe
    // cannot pass an EXPECT_NEAR.
    return d.empty() ? -1 : std::atof(d.c_str());
}

// Lossless selects the strict checks: a sample depth of 16 and a length that is exact before
// decoding. FrameSamples counts samples per channel and is used only for the lossy rows.
struct TSource {
    std::string Name;
    bool Lossless;
    std::string Codec; // FFmpeg decoder name
    int FrameSamples;  // one codec frame, the tolerance of lossy length estimates
};

// Short sources of every input format that can be made here, made once.
class Sources {
  public:
    // The files are made on the first call and then shared by the tests. C++ makes the
    // initialisation of a local static thread-safe, which matters because
    // StreamsOnSeveralThreadsAtOnce gets here from its worker threads.
    static Sources& Get() {
        static Sources s;
        return s;
    }
    fs::path operator/(const std::string& name) const { return Dir / name; }
    const std::vector<TSource>& All() const { return FAll; }

    TempDir Dir;

  private:
    // One WAVE file is the parent of all the others, so its decoded PCM can serve as the reference
    // for each lossless copy. The channels differ in frequency, level and phase, so swapped or
    // merged channels change the result. Two seconds at 44100 Hz in 16-bit stereo are 88200
    // frames, or 352800 bytes of PCM.
    Sources() {
        const std::string wav = (Dir / "src.wav").string();
        RunOk({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
               "aevalsrc=0.5*sin(2*PI*440*t)+0.05*random(0)|0.4*sin(2*PI*660*t+1):s=44100:d=2",
               "-c:a", "pcm_s16le", wav});
        // The codec options go between the input and the output name because ffmpeg applies
        // options to the file that follows them.
        auto ff = [&](const std::string& out, std::vector<std::string> codec) {
            std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-i", wav};
            argv.insert(argv.end(), codec.begin(), codec.end());
            argv.push_back((Dir / out).string());
            RunOk(argv);
        };
        RunOk({"flac", "-s", "-f", "-o", (Dir / "src.flac").string(), wav});
        RunOk({"lame", "--quiet", wav, (Dir / "src.mp3").string()});
        RunOk({"oggenc", "-Q", "-o", (Dir / "src.ogg").string(), wav});
        RunOk({"wavpack", "-q", "-y", wav, "-o", (Dir / "src.wv").string()});
        RunOk({"mpcenc", "--silent", wav, (Dir / "src.mpc").string()});
        ff("src.mp2", {"-c:a", "mp2"});
        ff("src.wma", {"-c:a", "wmav2"});
        ff("src.m4a", {"-c:a", "aac"});
        // The name differs from src.m4a because both use the same extension: one holds ALAC, the
        // other AAC.
        ff("alac.m4a", {"-c:a", "alac"});
        ff("src.aac", {"-c:a", "aac", "-f", "adts"});
        FAll = {{"src.wav", true, "pcm_s16le", 1},    {"src.flac", true, "flac", 1},
                {"alac.m4a", true, "alac", 1},        {"src.wv", true, "wavpack", 1},
                {"src.mp3", false, "mp3float", 1152}, {"src.mp2", false, "mp2", 1152},
                {"src.ogg", false, "vorbis", 2048},   {"src.wma", false, "wmav2", 2048},
                {"src.m4a", false, "aac", 1024},      {"src.aac", false, "aac", 1024},
                {"src.mpc", false, "mpc8", 1152}};
    }
    std::vector<TSource> FAll;
};

// Each test runs between one BASS_Init and one BASS_Free. As the last Free also releases open
// streams, a test that leaves early through an ASSERT does not pass its streams on to the next
// one.
class Bass : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so the bodies may take an
    // initialised layer for granted.
    void SetUp() override { ASSERT_TRUE(BASS_Init(-1, 44100, 0)); }
    void TearDown() override { BASS_Free(); }

    // Decodes everything in passes of 20000 bytes, as the encode thread does.
    static std::string Pump(HSTREAM h) {
        std::string pcm;
        std::vector<char> buf(20000);
        while (BASS_ChannelIsActive(h)) {
            const DWORD n = BASS_ChannelGetData(h, buf.data(), 20000);
            // The error value is the largest DWORD. Without this exit it would be taken as a byte
            // count and append would read about 4 GB past the buffer.
            if (n == static_cast<DWORD>(-1)) break;
            pcm.append(buf.data(), n);
        }
        return pcm;
    }
};

// Opens each source, compares what the layer states beforehand with what it delivers, and then
// checks the state after the end. The order matters, since the stated length changes once the end
// is reached.
TEST_F(Bass, EveryInputFormatDecodesLikeFfmpeg) {
    auto& src = Sources::Get();
    for (const auto& s : src.All()) {
        SCOPED_TRACE(s.Name);
        const HSTREAM h = BASS_StreamCreateFile(false, (src / s.Name).string(), 0, 0, kDecode);
        ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
        BASS_CHANNELINFO info;
        ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
        EXPECT_EQ(info.freq, 44100u);
        EXPECT_EQ(info.chans, 2u);
        EXPECT_EQ(info.codec, s.Codec);
        // Lossy formats have no sample depth of their own, so the layer reports 0 for them.
        EXPECT_EQ(info.origres, s.Lossless ? 16u : 0u);
        // This has to be read before Pump. After the end the same call returns the delivered size
        // and would no longer test the estimate.
        const QWORD lengthAtStart = BASS_ChannelGetLength(h, BASS_POS_BYTE);

        const std::string pcm = Pump(h);
        const std::string reference = test::DecodePcm(src / s.Name);
        ASSERT_FALSE(reference.empty());
        // Same decoders, same conversion: byte for byte what FFmpeg's tool gives,
        // lossy formats included.
        EXPECT_TRUE(pcm == reference) << pcm.size() << " vs " << reference.size();
        // The length known before decoding: exact for lossless, within a frame or
        // two (priming and padding) for lossy.
        if (s.Lossless) {
            EXPECT_EQ(lengthAtStart, pcm.size());
        } else {
            // Both sizes are cast to signed because an unsigned difference would wrap when the
            // estimate is too short. The tolerance is two codec frames of 4-byte stereo samples:
            // for MP3, 2 * 4 * 1152 = 9216 bytes, about 0.05 s.
            EXPECT_LE(std::labs(static_cast<long>(lengthAtStart) - static_cast<long>(pcm.size())),
                      2 * 4L * s.FrameSamples);
        }
        // At the end: nothing more, the position is what was delivered and the
        // length is exact.
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
        char one[4];
        // Reading past the end is an error with its own code, not a read of 0 bytes, so a caller
        // can tell the end from a pass that gave nothing.
        EXPECT_EQ(BASS_ChannelGetData(h, one, 4), static_cast<DWORD>(-1));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
        EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), pcm.size());
        EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), pcm.size());
        EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, pcm.size()), 2.0, 0.1);
        // The priming and padding of a lossy file must not count as damage.
        EXPECT_FALSE(BASS_ChannelIsDamaged(h));
        EXPECT_TRUE(BASS_StreamFree(h));
        // A freed handle is refused as unknown instead of being freed twice.
        EXPECT_FALSE(BASS_StreamFree(h));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    }
}

// Separates two kinds of failure: a path that cannot be opened as a regular file gives FILEOPEN,
// and a file whose contents are not recognised gives FILEFORM. The extensions all look like audio,
// so the name alone must not be enough.
TEST_F(Bass, BadSourcesGiveTheLibraryErrorCodes) {
    TempDir dir;
    WriteFile(dir / "text.mp3", "This is not audio at all, just some words.\n");
    WriteFile(dir / "empty.flac", "");
    WriteFile(dir / "random.wma", std::string(5000, '\x5a'));
    const std::string flac = ReadFile(Sources::Get() / "src.flac");
    // A FLAC file begins with a 4-byte marker, a 4-byte block header and 34 bytes of STREAMINFO.
    // Cutting at 30 of these 42 bytes leaves the right marker but an incomplete description of the
    // stream.
    WriteFile(dir / "header-only.flac", flac.substr(0, 30));
    // Opening a pipe for reading would wait for a writer forever.
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);
    const std::map<std::string, int> cases = {
        {(dir / "missing.mp3").string(), BASS_ERROR_FILEOPEN},
        {dir.path().string(), BASS_ERROR_FILEOPEN},
        {(dir / "pipe.mp3").string(), BASS_ERROR_FILEOPEN},
        {(dir / "text.mp3").string(), BASS_ERROR_FILEFORM},
        {(dir / "empty.flac").string(), BASS_ERROR_FILEFORM},
        {(dir / "random.wma").string(), BASS_ERROR_FILEFORM},
        {(dir / "header-only.flac").string(), BASS_ERROR_FILEFORM},
    };
    for (const auto& [file, code] : cases) {
        SCOPED_TRACE(file);
        EXPECT_EQ(BASS_StreamCreateFile(false, file, 0, 0, kDecode), 0u);
        // The code belongs to the latest failure, so it is read straight after the call under
        // test.
        EXPECT_EQ(BASS_ErrorGetCode(), code);
    }
    // Only decoding streams exist.
    EXPECT_EQ(BASS_StreamCreateFile(false, (Sources::Get() / "src.wav").string(), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
}

namespace {

// What this process has read so far by the kernel's count; -1 where it keeps none.
long long BytesReadSoFar() {
    const std::string io = ReadFile("/proc/self/io");
    const auto at = io.find("rchar: ");
    // The 7 skips "rchar: " itself, and atoll stops at the line end. The count covers bytes
    // returned by read calls, whether they came from disk or from the cache.
    return at == std::string::npos ? -1 : std::atoll(io.c_str() + at + 7);
}

// An ID3v2.3 tag holding one private frame of the given size.
std::string Id3v2Tag(std::size_t privateBytes) {
    // The zero ends the owner name that a PRIV frame starts with. It is appended as a char because
    // inside a C string literal it would end the text.
    const std::string body = std::string("zelvic-test") + '\0' + std::string(privateBytes, 'p');
    // Writes v into four bytes, highest first, using only the low bitsPerByte bits of each.
    // ID3v2.3 needs both forms: frame sizes use 8 bits per byte, the tag size only 7. For 12 MiB
    // of private data the body is 12582924 bytes, written 00 C0 00 0C, and the frame is 12582934
    // bytes, written 06 00 00 16.
    auto bigEndian = [](std::size_t v, int bitsPerByte) {
        std::string b(4, '\0');
        for (int i = 3; i >= 0; --i, v >>= bitsPerByte)
            b[static_cast<std::size_t>(i)] = static_cast<char>(v & ((1u << bitsPerByte) - 1));
        return b;
    };
    // The two zero bytes are the frame flags. With the four-character name and the size they form
    // a 10-byte frame header, which the frame's own size leaves out.
    const std::string frame = "PRIV" + bigEndian(body.size(), 8) + std::string(2, '\0') + body;
    // The explicit length 6 keeps the zero bytes of revision and flags, at which the constructor
    // would otherwise stop. The size that follows does not count the 10-byte tag header.
    return std::string("ID3\x03\x00\x00", 6) + bigEndian(frame.size(), 7) + frame;
}

} // namespace

// Checks the limit from both sides: junk is given up early, yet a valid file behind a tag of 12
// MiB still opens and decodes completely.
TEST_F(Bass, RecognisingASourceReadsABoundedAmount) {
    TempDir dir;
    // Zeros named .mp3: FFmpeg's MP3 parser looks for a frame for as long as bytes come.
    WriteFile(dir / "junk.mp3", std::string(32 << 20, '\0'));
    // The limit counts from the end of the header: a large tag is still read whole.
    WriteFile(dir / "tagged.mp3", Id3v2Tag(12 << 20) + ReadFile(Sources::Get() / "src.mp3"));
    // Taken after the files are made, because building the sources and reading src.mp3 would
    // otherwise count against the limit.
    const long long before = BytesReadSoFar();
    if (before < 0) GTEST_SKIP() << "the kernel keeps no read count here";
    EXPECT_EQ(BASS_StreamCreateFile(false, (dir / "junk.mp3").string(), 0, 0, kDecode), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    // The junk file holds 32 MiB, so staying under 16 MiB proves that the search stopped before
    // the end of the file.
    EXPECT_LT(BytesReadSoFar() - before, 16LL << 20);

    const HSTREAM h = BASS_StreamCreateFile(false, (dir / "tagged.mp3").string(), 0, 0, kDecode);
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    EXPECT_TRUE(Pump(h) == test::DecodePcm(dir / "tagged.mp3"));
    EXPECT_FALSE(BASS_ChannelIsDamaged(h));
    BASS_StreamFree(h);
}

// The header at the front of the file survives the cut and still promises the full length. The
// test follows how that promise is replaced by the real size once decoding ends.
TEST_F(Bass, TruncatedFlacDecodesWhatIsThereAndSaysSo) {
    TempDir dir;
    const std::string flac = ReadFile(Sources::Get() / "src.flac");
    WriteFile(dir / "cut.flac", flac.substr(0, flac.size() / 2));
    const HSTREAM h = BASS_StreamCreateFile(false, (dir / "cut.flac").string(), 0, 0, kDecode);
    ASSERT_NE(h, 0u);
    const QWORD stated = BASS_ChannelGetLength(h, BASS_POS_BYTE);
    // 2 s * 44100 frames * 4 bytes = 352800 bytes, the length of the uncut source.
    EXPECT_EQ(stated, 2u * 44100 * 4);
    const std::string pcm = Pump(h);
    EXPECT_GT(pcm.size(), 0u);
    EXPECT_LT(pcm.size(), stated);
    // Never a position beyond what was delivered.
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), pcm.size());
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), pcm.size());
    // A stream that ends before its stated length still ends normally for the reader. This flag is
    // what tells the two apart.
    EXPECT_TRUE(BASS_ChannelIsDamaged(h));
    BASS_StreamFree(h);
}

// Uses plain TEST because the Bass fixture would already have called BASS_Init, and the first half
// needs a layer that is not initialised.
TEST(BassLife, InitIsCountedAndNeededForStreams) {
    const std::string wav = (Sources::Get() / "src.wav").string();
    EXPECT_EQ(BASS_StreamCreateFile(false, wav, 0, 0, kDecode), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);

    ASSERT_TRUE(BASS_Init(-1, 44100, 0));
    ASSERT_TRUE(BASS_Init(-1, 44100, 0));
    const HSTREAM h = BASS_StreamCreateFile(false, wav, 0, 0, kDecode);
    ASSERT_NE(h, 0u);
    // The count goes from 2 to 1 here, so the stream must survive. Only the second Free brings it
    // to 0.
    EXPECT_TRUE(BASS_Free());
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING); // still initialised once
    EXPECT_TRUE(BASS_Free());
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED); // the last Free released it
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

// The names cover a folder in front, capitals, and spellings with and without the underscore. No
// BASS_Init comes first, so loading a plugin must not depend on it.
TEST(BassLife, BuiltInPluginsLoadByName) {
    for (const char* name : {"bass_aac.dll", "bass_ape.dll", "bass_mpc.dll", "basscd.dll",
                             "/opt/zelvic/bassflac.dll", "basswma.dll", "BASS_ALAC.DLL"})
        EXPECT_NE(BASS_PluginLoad(name, BASS_UNICODE), 0u) << name;
    EXPECT_EQ(BASS_PluginLoad("bass_fx.dll", BASS_UNICODE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

// ---- encoders fed through the layer ----

class BassEncode : public Bass {
  protected:
    // Decodes file while feeding the encoder, checking it stays active, as the
    // encode thread does; returns the PCM delivered or stops at a failure.
    static bool PumpWhileActive(HSTREAM h, std::string* pcm = nullptr) {
        // Nothing here writes to an encoder: reading from h passes the same data on to the
        // encoders attached with BASS_Encode_Start. Leaving the loop normally means that the
        // source ran out first.
        std::vector<char> buf(20000);
        while (BASS_ChannelIsActive(h)) {
            const DWORD n = BASS_ChannelGetData(h, buf.data(), 20000);
            // A failed read is left out of pcm but does not end the loop; the stream's own state
            // decides that.
            if (pcm && n != static_cast<DWORD>(-1)) pcm->append(buf.data(), n);
            if (BASS_Encode_IsActive(h) == BASS_ACTIVE_STOPPED) return false;
        }
        return true;
    }
    // Gives 0 if the file cannot be opened, which the caller has to check.
    static HSTREAM Open(const std::string& name) {
        return BASS_StreamCreateFile(false, (Sources::Get() / name).string(), 0, 0, kDecode);
    }
};

TEST_F(BassEncode, ExternalEncodersReadAWaveStreamOnStandardInput) {
    TempDir dir;
    // A name that a shell would split, expand and run.
    const std::string tricky = (dir / "a b 'q' \"d\" $(touch pwned); x").string();
    // The codec is the name ffprobe prints, which can differ from the decoder name in TSource:
    // "musepack8" here against "mpc8" there.
    struct Encoder {
        std::vector<std::string> argv;
        std::string out, codec;
        bool lossless;
    };
    // The stream's length is not known in advance: wavpack needs -i for that.
    const std::vector<Encoder> encoders = {
        {{"flac", "-s", "-f", "-o", tricky + ".flac", "-"}, tricky + ".flac", "flac", true},
        {{"wavpack", "-q", "-y", "-i", "-", "-o", (dir / "out.wv").string()},
         (dir / "out.wv").string(),
         "wavpack",
         true},
        {{"lame", "--quiet", "-b", "128", "-", (dir / "out.mp3").string()},
         (dir / "out.mp3").string(),
         "mp3",
         false},
        {{"oggenc", "-Q", "-o", (dir / "out.ogg").string(), "-"},
         (dir / "out.ogg").string(),
         "vorbis",
         false},
        {{"mpcenc", "--silent", "-", (dir / "out.mpc").string()},
         (dir / "out.mpc").string(),
         "musepack8",
         false},
    };
    // An MP3 source decodes to something other than src.wav, so the lossless outputs are compared
    // with the PCM collected during this run. All five encoders hang on this one stream and are
    // fed by a single decode.
    const HSTREAM h = Open("src.mp3");
    ASSERT_NE(h, 0u);
    for (const auto& e : encoders)
        ASSERT_NE(BASS_Encode_Start(h, BASS_ENCODE_COMMAND{e.argv, e.argv[0] + " ..."},
                                    BASS_ENCODE_AUTOFREE | BASS_UNICODE),
                  0u);
    std::string pcm;
    EXPECT_TRUE(PumpWhileActive(h, &pcm));
    // Given the stream handle, this ends its encoders. It must come before the outputs are probed,
    // since an encoder can complete its file only after its input has ended.
    EXPECT_TRUE(BASS_Encode_Stop(h));
    BASS_StreamFree(h);

    EXPECT_FALSE(fs::exists(dir / "pwned"));
    for (const auto& e : encoders) {
        SCOPED_TRACE(e.argv[0]);
        EXPECT_EQ(Probe(e.out, "stream=codec_name"), e.codec);
        // Lossless: every byte delivered reached the encoder.
        if (e.lossless) {
            EXPECT_TRUE(test::DecodePcm(e.out) == pcm);
        } else {
            EXPECT_NEAR(static_cast<double>(test::DecodePcm(e.out).size()) / 4.0 / 44100, 2.0, 0.1);
        }
    }
}

// One six-channel stream feeds two encoders with different needs. FLAC takes it unchanged, while
// the command for lame asks for 44100 Hz and 2 channels and so must get a converted copy.
TEST_F(BassEncode, ManyChannelsAndDownmixForAnEncoderThatNeedsIt) {
    TempDir dir;
    const std::string six = (dir / "six.wav").string();
    // Each channel gets its own gain, so a lost or reordered channel changes the PCM compared
    // below.
    RunOk({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=300:d=1:r=48000", "-af",
           "pan=5.1|c0=c0|c1=0.5*c0|c2=0.3*c0|c3=0.1*c0|c4=0.7*c0|c5=0.2*c0", "-c:a", "pcm_s16le",
           six});
    const HSTREAM h = BASS_StreamCreateFile(false, six, 0, 0, kDecode);
    ASSERT_NE(h, 0u);
    BASS_CHANNELINFO info;
    BASS_ChannelGetInfo(h, &info);
    EXPECT_EQ(info.chans, 6u);
    EXPECT_EQ(info.freq, 48000u);
    const std::string flacOut = (dir / "six.flac").string(), mp3Out = (dir / "two.mp3").string();
    ASSERT_NE(
        BASS_Encode_Start(h, BASS_ENCODE_COMMAND{{"flac", "-s", "-o", flacOut, "-"}, "flac"}, 0),
        0u);
    ASSERT_NE(BASS_Encode_Start(
                  h, BASS_ENCODE_COMMAND{{"lame", "--quiet", "-", mp3Out}, "lame", 44100, 2}, 0),
              0u);
    // A six-channel 16-bit frame has 12 bytes, so a pass of 20000 bytes is not a whole number of
    // frames: 1666 frames and 8 bytes.
    EXPECT_TRUE(PumpWhileActive(h));
    // There is no BASS_Encode_Stop here, so freeing the stream has to finish both encoders before
    // their files are probed.
    BASS_StreamFree(h);
    EXPECT_EQ(Probe(flacOut, "stream=channels"), "6");
    EXPECT_TRUE(test::DecodePcm(flacOut) == test::DecodePcm(six));
    // The rate comes first although the channels were asked for first, because ffprobe keeps its
    // own field order.
    EXPECT_EQ(Probe(mp3Out, "stream=channels,sample_rate"), "44100\n2");
    EXPECT_NEAR(ProbeDuration(mp3Out), 1.0, 0.1);
}

TEST_F(BassEncode, WaveWriterCompletesTheFile) {
    TempDir dir;
    const std::string out = (dir / "out.wav").string();
    const HSTREAM h = Open("src.ogg");
    ASSERT_NE(h, 0u);
    // A file name instead of a BASS_ENCODE_COMMAND makes the layer write the WAVE file itself,
    // without a child process.
    ASSERT_NE(BASS_Encode_Start(h, out, 0x80000040), 0u);
    std::string pcm;
    EXPECT_TRUE(PumpWhileActive(h, &pcm));
    BASS_Encode_Stop(h);
    BASS_StreamFree(h);
    const std::string file = ReadFile(out);
    // The header is 12 bytes of RIFF, 24 of the format chunk and 8 of the data chunk's head, 44 in
    // all, with nothing after the samples.
    ASSERT_EQ(file.size(), 44 + pcm.size());
    EXPECT_TRUE(file.substr(44) == pcm);
    // Reads a little-endian 32-bit number. The step through unsigned char stops bytes from 0x80 up
    // from being sign-extended and spoiling the higher bits.
    const auto le32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(file[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + 3])) << 24;
    };
    // Both sizes are known only once the stream has ended, so the writer must go back and fill
    // them in. The RIFF size leaves out its own first 8 bytes.
    EXPECT_EQ(le32(4), file.size() - 8);
    EXPECT_EQ(le32(40), pcm.size());
    EXPECT_EQ(Probe(out, "stream=codec_name"), "pcm_s16le");

    // A file that cannot be made or written gives no encoder.
    const HSTREAM h2 = Open("src.wav");
    for (const std::string& bad :
         {(dir / "no/such/folder.wav").string(), std::string("/dev/full")}) {
        // /dev/full can be opened but refuses each write for lack of space. The start must
        // therefore attempt a write to fail here, as it does for the missing folder.
        EXPECT_EQ(BASS_Encode_Start(h2, bad, BASS_ENCODE_PCM), 0u) << bad;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    }
    BASS_StreamFree(h2);
}

// Covers three failures that show at different times: an encoder that dies while being fed, one
// that reads everything and then reports failure, and one that cannot be started.
TEST_F(BassEncode, AnEncoderThatDiesIsNotRunningAndNothingHangs) {
    TempDir dir;
    const HSTREAM h = Open("src.wav");
    ASSERT_NE(h, 0u);
    // Exits at once without reading: the writes meet a broken pipe.
    const HENCODE e =
        BASS_Encode_Start(h, BASS_ENCODE_COMMAND{{"true"}, "true"}, BASS_ENCODE_AUTOFREE);
    ASSERT_NE(e, 0u);
    // The source takes about 18 passes (352800 / 20000), and the dead encoder must be noticed
    // before they are used up.
    EXPECT_FALSE(PumpWhileActive(h));
    EXPECT_EQ(BASS_Encode_IsActive(e), BASS_ACTIVE_STOPPED);
    EXPECT_FALSE(BASS_Encode_Stop(e));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_UNKNOWN);
    EXPECT_TRUE(BASS_StreamFree(h));

    // Reads everything but fails: the stop reports it and the log says why.
    auto log = std::make_shared<TLogger>();
    // Keeps the logged lines in memory, so they can be searched after the scope below has ended.
    log->SetCapture(true);
    TACPaths paths;
    paths.ConfigHome = dir / "config";
    paths.TempFolder = dir.path();
    {
        // Makes a global object with this logger current for the block, so that the layer's
        // messages arrive in log.
        TACGlobalScope scope(
            std::make_unique<TACGlobal>(paths, log, std::make_unique<TSessionSecretStore>()));
        const HSTREAM h2 = Open("src.wav");
        ASSERT_NE(
            BASS_Encode_Start(
                h2,
                BASS_ENCODE_COMMAND{{"sh", "-c", "cat >/dev/null; echo disk on fire >&2; exit 3"},
                                    "failing encoder"},
                0),
            0u);
        // The shell's cat takes the whole stream, so feeding it looks normal. Only the exit
        // status, collected by the stop, shows the failure.
        EXPECT_TRUE(PumpWhileActive(h2));
        EXPECT_FALSE(BASS_Encode_Stop(h2));
        BASS_StreamFree(h2);
    }
    bool logged = false;
    // All three parts must be on the same line: which encoder failed, its exit status and what it
    // wrote to standard error.
    for (const auto& line : log->Captured())
        logged = logged || (line.find("failing encoder") != std::string::npos &&
                            line.find("status 3") != std::string::npos &&
                            line.find("disk on fire") != std::string::npos);
    EXPECT_TRUE(logged);

    // A program that does not exist never starts.
    const HSTREAM h3 = Open("src.wav");
    EXPECT_EQ(
        BASS_Encode_Start(h3, BASS_ENCODE_COMMAND{{(dir / "no-such-encoder").string()}, "x"}, 0),
        0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    // A command without a program name is refused as well.
    EXPECT_EQ(BASS_Encode_Start(h3, BASS_ENCODE_COMMAND{{}, ""}, 0), 0u);
    BASS_StreamFree(h3);
}

// The fixture's single BASS_Init serves all the threads. Each thread has its own stream, encoder
// and output file.
TEST_F(BassEncode, StreamsOnSeveralThreadsAtOnce) {
    TempDir dir;
    const std::vector<std::string> names = {"src.flac", "src.wv", "alac.m4a", "src.wav"};
    // Sized in advance because the threads hold references into it; growing it while they run
    // could move the strings. The index is captured by value since the loop goes on changing it.
    std::vector<std::string> outs(names.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < names.size(); ++i) {
        outs[i] = (dir / ("out" + std::to_string(i) + ".flac")).string();
        threads.emplace_back([&, i] {
            const HSTREAM h = Open(names[i]);
            // A failed open reports nothing here. It leaves no output file, which the comparison
            // after the join then catches.
            if (!h) return;
            BASS_Encode_Start(h, BASS_ENCODE_COMMAND{{"flac", "-s", "-o", outs[i], "-"}, "flac"},
                              0);
            PumpWhileActive(h);
            BASS_StreamFree(h);
        });
    }
    for (auto& t : threads)
        t.join();
    // The four sources are lossless copies of the same WAVE file, so one reference fits all the
    // outputs.
    const std::string reference = test::DecodePcm(Sources::Get() / "src.wav");
    for (const auto& out : outs)
        EXPECT_TRUE(test::DecodePcm(out) == reference) << out;
}

// ---- WMA ----

TEST_F(BassEncode, WmaEncodesTheDecodedStream) {
    TempDir dir;
    // The frequency and channels describe the output. The source's own format is read from its
    // stream later.
    struct Case {
        std::string source;
        DWORD freq, chans, bitrate;
    };
    // The second converts a 22050 Hz mono source for a 48 kHz stereo encoder; the
    // third asks for a quality, which maps onto a bit rate.
    TempDir src;
    RunOk({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=500:d=2:r=22050", "-c:a",
           "pcm_s16le", (src / "mono.wav").string()});
    const std::vector<Case> cases = {{(Sources::Get() / "src.flac").string(), 44100, 2, 128000},
                                     {(src / "mono.wav").string(), 48000, 2, 96000},
                                     {(Sources::Get() / "src.flac").string(), 44100, 2, 50}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string out = (dir / ("out" + std::to_string(n++) + ".wma")).string();
        const HSTREAM h = BASS_StreamCreateFile(false, c.source, 0, 0, kDecode);
        ASSERT_NE(h, 0u);
        // This encoder is not attached to the stream, unlike those of BASS_Encode_Start, so the
        // loop below has to hand it each block.
        const HWMENCODE w = BASS_WMA_EncodeOpenFile(c.freq, c.chans, BASS_UNICODE, c.bitrate, out);
        ASSERT_NE(w, 0u) << BASS_ErrorGetCode();
        BASS_CHANNELINFO info;
        BASS_ChannelGetInfo(h, &info);
        // Tells the encoder the format of the incoming PCM before the first write. For the mono
        // source that is 22050 Hz and 1 channel, to be converted to 48000 Hz and 2.
        ASSERT_TRUE(BASS_WMA_EncodeSetInput(w, info.freq, info.chans));
        std::vector<char> buf(20000);
        while (BASS_ChannelIsActive(h)) {
            const DWORD got = BASS_ChannelGetData(h, buf.data(), 20000);
            if (got != static_cast<DWORD>(-1)) {
                ASSERT_TRUE(BASS_WMA_EncodeWrite(w, buf.data(), got));
            }
        }
        // Must come before the probes, because closing completes the file.
        EXPECT_TRUE(BASS_WMA_EncodeClose(w));
        BASS_StreamFree(h);
        EXPECT_EQ(Probe(out, "stream=codec_name,sample_rate,channels"),
                  "wmav2\n" + std::to_string(c.freq) + "\n" + std::to_string(c.chans));
        EXPECT_NEAR(ProbeDuration(out), 2.0, 0.1);
        // Decoding to nowhere shows damage that the header fields would hide: the exit code and
        // the error output must both be clean.
        const auto decoded = RunProcess({"ffmpeg", "-v", "error", "-i", out, "-f", "null", "-"});
        EXPECT_EQ(decoded.exitCode, 0);
        EXPECT_EQ(decoded.err, "");
    }
    EXPECT_EQ(BASS_WMA_EncodeOpenFile(44100, 6, 0, 128000, (dir / "six.wma").string()), 0u);
    EXPECT_EQ(BASS_WMA_EncodeOpenFile(44100, 2, 0, 128000, (dir / "no/such/folder.wma").string()),
              0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

// Plain TEST again: the WMA calls are used here without BASS_Init.
TEST(BassWma, RatesAreWhatTheEncoderAccepts) {
    const DWORD* rates = BASS_WMA_EncodeGetRates(44100, 2, 0);
    ASSERT_NE(rates, nullptr);
    std::vector<DWORD> list;
    // The list has no count and ends with a 0.
    for (const DWORD* r = rates; *r; ++r)
        list.push_back(*r);
    EXPECT_NE(std::find(list.begin(), list.end(), 128000u), list.end());
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    // Compares the pointers, not the values: a second query must return the very same list.
    EXPECT_EQ(BASS_WMA_EncodeGetRates(44100, 2, 0), rates); // kept, not probed again
    // Each one really opens.
    TempDir dir;
    for (const DWORD r : list) {
        const HWMENCODE w = BASS_WMA_EncodeOpenFile(44100, 2, 0, r, (dir / "x.wma").string());
        EXPECT_NE(w, 0u) << r;
        BASS_WMA_EncodeClose(w);
    }
    // The encoder takes neither 5.1 nor qualities.
    EXPECT_EQ(BASS_WMA_EncodeGetRates(44100, 6, 0), nullptr);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    EXPECT_EQ(BASS_WMA_EncodeGetRates(44100, 2, BASS_WMA_ENCODE_RATES_VBR), nullptr);
}

} // namespace
} // namespace zelvic
