// The loudness meter fed as the sample pump feeds it, the ReplayGain values of a run,
// and their writing into files that already carry tags.

#include "engine/LoudnessMeter.h"

#include "engine/ReplayGainTags.h"
#include "support/TestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

namespace zelvic {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Interleaved 16-bit PCM: a 1 kHz sine of that peak level (dBFS) on every channel.
std::vector<std::uint8_t> Sine(double peakDb, std::uint32_t rate, std::uint32_t channels,
                               double seconds) {
    const double amplitude = 32767.0 * std::pow(10.0, peakDb / 20.0);
    const auto frames = static_cast<std::size_t>(rate * seconds);
    std::vector<std::int16_t> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (std::uint32_t c = 0; c < channels; ++c)
            samples[i * channels + c] = static_cast<std::int16_t>(
                std::lrint(amplitude * std::sin(2 * std::numbers::pi * 1000.0 *
                                                static_cast<double>(i) / rate)));
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

void Feed(TLoudnessMeter& meter, const std::vector<std::uint8_t>& pcm, std::size_t chunk) {
    for (std::size_t at = 0; at < pcm.size(); at += chunk)
        meter.Add(pcm.data() + at, std::min(chunk, pcm.size() - at));
}

TEST(LoudnessMeter, FramesSplitBetweenPassesMeasureAsWholeOnes) {
    // The reference tone of the loudness standard: -23 dBFS in stereo reads -23 LUFS.
    const auto stereo = Sine(-23, 48000, 2, 5);
    TLoudnessMeter whole(48000, 2), split(48000, 2);
    ASSERT_TRUE(whole.Ok());
    Feed(whole, stereo, stereo.size());
    Feed(split, stereo, 1001); // odd: a sample and a frame cut in two
    EXPECT_NEAR(whole.IntegratedLoudness(), -23.0, 0.1);
    EXPECT_DOUBLE_EQ(split.IntegratedLoudness(), whole.IntegratedLoudness());
    EXPECT_DOUBLE_EQ(split.TruePeak(), whole.TruePeak());
    EXPECT_NEAR(20 * std::log10(whole.TruePeak()), -23.0, 0.2);

    // Six channels in the pump's 20,000-byte passes, which are no whole number of frames.
    const auto surround = Sine(-30, 44100, 6, 3);
    TLoudnessMeter a(44100, 6), b(44100, 6);
    Feed(a, surround, surround.size());
    Feed(b, surround, 20000);
    EXPECT_DOUBLE_EQ(b.IntegratedLoudness(), a.IntegratedLoudness());
    EXPECT_TRUE(std::isfinite(a.IntegratedLoudness()));

    // Mono counts as the same sound on both speakers.
    const auto mono = Sine(-23, 48000, 1, 5);
    TLoudnessMeter one(48000, 1);
    Feed(one, mono, 20000);
    EXPECT_NEAR(one.IntegratedLoudness(), whole.IntegratedLoudness(), 0.05);

    EXPECT_FALSE(TLoudnessMeter(0, 2).Ok());
    EXPECT_FALSE(TLoudnessMeter(44100, 0).Ok());
}

TEST(LoudnessMeter, AlbumValuesComeFromTheMeasuredFilesAlone) {
    TLoudnessMeter loud(44100, 2), quieter(44100, 2), silent(44100, 2);
    Feed(loud, Sine(-10, 44100, 2, 3), 20000);
    Feed(quieter, Sine(-16, 44100, 2, 3), 20000);
    Feed(silent, std::vector<std::uint8_t>(44100 * 4 * 3, 0), 20000);
    // A file that failed has no meter; a format the meter refused has one that is not Ok.
    const TLoudnessMeter refused(0, 0);
    const auto v = ReplayGainOf({&loud, nullptr, &quieter, &silent, &refused});
    ASSERT_EQ(v.size(), 5u);
    EXPECT_NEAR(v[0].TrackGain, -18.0 + 10.0, 0.1);
    EXPECT_NEAR(v[2].TrackGain, -18.0 + 16.0, 0.1);
    // Silence has no loudness, so no gain, and it does not move the album's.
    EXPECT_TRUE(std::isnan(v[3].TrackGain));
    EXPECT_EQ(v[3].TrackPeak, 0.0);
    // Energy mean of -10 and -16 LUFS: -12.03 LUFS.
    const double album = -18.0 - 10 * std::log10((std::pow(10, -1.0) + std::pow(10, -1.6)) / 2);
    for (std::size_t i : {0u, 2u, 3u}) {
        EXPECT_NEAR(v[i].AlbumGain, album, 0.1) << i;
        EXPECT_DOUBLE_EQ(v[i].AlbumPeak, v[0].TrackPeak) << i;
    }
    for (std::size_t i : {1u, 4u}) {
        EXPECT_TRUE(std::isnan(v[i].TrackGain) && std::isnan(v[i].AlbumGain)) << i;
        EXPECT_TRUE(ReplayGainFields(v[i]).empty()) << i;
    }
}

TEST(LoudnessMeter, FieldTexts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using TFields = std::vector<std::pair<std::string, std::string>>;
    const std::pair<TReplayGainValues, TFields> cases[] = {
        {{-3.214, 0.98765432, 2.005, 1.0234567},
         {{"REPLAYGAIN_TRACK_GAIN", "-3.21 dB"},
          {"REPLAYGAIN_TRACK_PEAK", "0.987654"},
          {"REPLAYGAIN_ALBUM_GAIN", "2.00 dB"},
          {"REPLAYGAIN_ALBUM_PEAK", "1.023457"},
          {"REPLAYGAIN_REFERENCE_LOUDNESS", "-18.00 LUFS"}}},
        // Rounded to nothing, a gain carries no sign; silence has no gain.
        {{-0.004, 0, nan, 0.5},
         {{"REPLAYGAIN_TRACK_GAIN", "0.00 dB"},
          {"REPLAYGAIN_TRACK_PEAK", "0.000000"},
          {"REPLAYGAIN_ALBUM_PEAK", "0.500000"},
          {"REPLAYGAIN_REFERENCE_LOUDNESS", "-18.00 LUFS"}}},
    };
    // The window sets the user's number format; the tags never follow it.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& [values, fields] : cases)
        EXPECT_EQ(ReplayGainFields(values), fields);
    std::setlocale(LC_NUMERIC, before.c_str());
}

// The REPLAYGAIN_TRACK_GAIN values (any letter case, any prefix), the title and the
// number of pictures as mutagen reads them.
const char* kRead = R"(
import sys, mutagen
f = mutagen.File(sys.argv[1])
gains = []
for k in f.tags.keys():
    if str(k).split(":")[-1].lower() == "replaygain_track_gain":
        v = f.tags[k]
        v = v[0] if isinstance(v, list) else v
        v = v.text[0] if hasattr(v, "text") else v
        gains.append(v.decode() if isinstance(v, bytes) else str(v))
title = {"mp3": "TIT2", "m4a": "\xa9nam", "flac": "title", "wv": "Title"}[sys.argv[1].rsplit(".", 1)[1]]
t = f.tags.get(title)
t = t.text[0] if hasattr(t, "text") else (t[0] if isinstance(t, list) else str(t))
pictures = len(getattr(f, "pictures", [])) + len(f.tags.getall("APIC") if hasattr(f.tags, "getall") else [])
print(t, "|".join(sorted(gains)), pictures, sep=";")
)";

// Adds a title, a ReplayGain value in lower case as another program left it, and for
// FLAC and MP3 a picture.
const char* kPrepare = R"(
import sys, mutagen
from mutagen.id3 import TIT2, TXXX, APIC
from mutagen.flac import Picture
from mutagen.mp4 import MP4FreeForm
f = mutagen.File(sys.argv[1])
if f.tags is None:
    f.add_tags()
ext = sys.argv[1].rsplit(".", 1)[1]
if ext == "mp3":
    f.tags.add(TIT2(encoding=3, text="Song"))
    f.tags.add(TXXX(encoding=3, desc="replaygain_track_gain", text="+1.00 dB"))
    f.tags.add(APIC(encoding=3, mime="image/png", type=3, desc="", data=b"\x89PNG\r\n\x1a\n" + b"0" * 64))
elif ext == "m4a":
    f.tags["\xa9nam"] = ["Song"]
    f.tags["----:com.apple.iTunes:replaygain_track_gain"] = [MP4FreeForm(b"+1.00 dB")]
elif ext == "flac":
    f.tags["title"] = "Song"
    f.tags["replaygain_track_gain"] = "+1.00 dB"
    p = Picture(); p.type = 3; p.mime = "image/png"; p.data = b"\x89PNG\r\n\x1a\n" + b"0" * 64
    f.add_picture(p)
else:
    f.tags["Title"] = "Song"
    f.tags["replaygain_track_gain"] = "+1.00 dB"
f.save()
)";

TEST(ReplayGainTags, ReplaceTheValuesOfEarlierWritersAndKeepTheRest) {
    TempDir dir;
    const fs::path wav = dir / "tone.wav";
    test::MakeWave(wav, 0.5);
    auto run = [](const std::vector<std::string>& argv) {
        const auto r = test::RunProcess(argv);
        EXPECT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
        return r.out;
    };
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"REPLAYGAIN_TRACK_GAIN", "-3.21 dB"}, {"REPLAYGAIN_TRACK_PEAK", "0.987654"}};
    struct TCase {
        std::string Name;
        std::vector<std::string> Make;
        std::string Expected;
    };
    const TCase cases[] = {
        {"a.mp3", {"lame", "--quiet", wav.string(), (dir / "a.mp3").string()}, "Song;-3.21 dB;1"},
        {"a.m4a",
         {"ffmpeg", "-v", "error", "-i", wav.string(), "-c:a", "aac", (dir / "a.m4a").string()},
         "Song;-3.21 dB;0"},
        {"a.flac",
         {"flac", "-s", "-o", (dir / "a.flac").string(), wav.string()},
         "Song;-3.21 dB;1"},
        {"a.wv", {"wavpack", "-q", wav.string(), "-o", (dir / "a.wv").string()}, "Song;-3.21 dB;0"},
    };
    for (const auto& c : cases) {
        const std::string file = (dir / c.Name).string();
        run(c.Make);
        run({"/usr/bin/python3", "-c", kPrepare, file});
        const std::string pcm = test::DecodePcm(file);
        ASSERT_TRUE(HoldsReplayGain(file));
        EXPECT_EQ(WriteReplayGainTags(file, fields), "") << c.Name;
        std::string got = run({"/usr/bin/python3", "-c", kRead, file});
        EXPECT_EQ(got, c.Expected + "\n") << c.Name;
        EXPECT_EQ(test::DecodePcm(file), pcm) << c.Name;
    }
    // An MP3 file with an APEv2 tag gets the values there too; one without gets none.
    const char* apev2 = R"(
import sys
from mutagen.apev2 import APEv2, APENoHeaderError
from mutagen.id3 import ID3
if sys.argv[1] == "add":
    t = APEv2(); t["replaygain_track_gain"] = "+1.00 dB"; t.save(sys.argv[2])
else:
    try:
        ape = str(APEv2(sys.argv[2])["REPLAYGAIN_TRACK_GAIN"])
    except APENoHeaderError:
        ape = "none"
    print(ape, ID3(sys.argv[2])["TXXX:REPLAYGAIN_TRACK_GAIN"].text[0], sep=";")
)";
    const std::string withAPE = (dir / "b.mp3").string();
    run({"lame", "--quiet", wav.string(), withAPE});
    run({"/usr/bin/python3", "-c", apev2, "add", withAPE});
    EXPECT_EQ(WriteReplayGainTags(withAPE, fields), "");
    EXPECT_EQ(run({"/usr/bin/python3", "-c", apev2, "read", withAPE}), "-3.21 dB;-3.21 dB\n");
    EXPECT_EQ(run({"/usr/bin/python3", "-c", apev2, "read", (dir / "a.mp3").string()}),
              "none;-3.21 dB\n");

    // A Wave file cannot hold them: it is said, and the file stays as it was.
    const std::string before = test::ReadFile(wav);
    EXPECT_FALSE(HoldsReplayGain(wav.string()));
    EXPECT_NE(WriteReplayGainTags(wav.string(), fields), "");
    EXPECT_EQ(test::ReadFile(wav), before);
}

} // namespace
} // namespace zelvic
