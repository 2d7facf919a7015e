/*
 * Holds one table with a row per output format and answers questions about formats from it: how to
 * find one by mode, list position or extension, how to describe its settings, what bitrate to
 * expect, and how its encoder is called. Each row points to small functions that read that
 * format's part of the job, so most lookups find a row and call through it. Settings are mostly
 * small indexes into the constant arrays at the top, which Pick guards against values out of
 * range. The words shown to the user come from a shared record that must be set before worker
 * threads start. The job counts at the end stand apart from the table.
 */
#include "engine/EncodeParams.h"

#include "app/TextUtil.h"
#include "audiofile/AudioFile.h"
#include "base/Ascii.h"
#include "base/Cpu.h"
#include "engine/EncoderSettings.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace zelvic {

namespace {

// Replaced once at start-up, before any worker thread reads it.
TEncoderWords gWords;

// Value of table[index], or fallback when index is outside the table.
template <class T, std::size_t N> T Pick(const T (&table)[N], int index, T fallback) {
    // The index is checked for a negative value before the cast, which would turn -1 into a huge
    // number.
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : fallback;
}

// Formats in two passes: the first, without a buffer, only measures, and the second writes into a
// string of that size. The arguments go through C varargs, so a std::string has to be passed as
// its c_str(). A format error gives an empty string.
template <class... Args> std::string Format(const char* fmt, Args... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    // The size includes the closing null, which lands on the terminator the string already has.
    std::snprintf(s.data(), s.size() + 1, fmt, args...);
    return s;
}

// The text starts with its own comma and is empty when gain is off, so callers can append it
// without a test. There is no third state: gain that is not per track is called album gain.
std::string GainSuffix(bool use, bool track) {
    if (!use) return {};
    return ", " + (track ? gWords.NormalizeTrack : gWords.NormalizeAlbum);
}

// CBRPreset is an index into this array and into kMP3Bitrates, the command line's spelling, so
// both must keep the same order: index 2 is 160 in each.
constexpr int kMP3CBRRates[] = {96, 128, 160, 192, 256, 320};
// VBRPreset picks from the next four arrays together. Index 3 gives a lowest rate of 192, a
// highest of 256, the text "192-256" and the estimate 224.
constexpr int kMP3VBRLow[] = {96, 128, 160, 192, 256};
constexpr int kMP3VBRHigh[] = {128, 160, 192, 256, 320};
constexpr const char* kMP3VBRRanges[] = {"96-128", "128-160", "160-192", "192-256", "256-320"};
// Each estimate is the middle of its range: 128-160 gives 144.
constexpr int kMP3VBREstimates[] = {112, 144, 176, 224, 288};
// The Musepack arrays, with kMPCProfileNames, share the index Quality. Index 2 is "--standard",
// "~180" and an estimate of 180.
constexpr int kMPCEstimates[] = {90, 130, 180, 210, 240};
constexpr const char* kMPCRanges[] = {"~90", "~130", "~180", "~210", "~240"};
constexpr const char* kMPCProfiles[] = {"--thumb", "--radio", "--standard", "--extreme",
                                        "--insane"};
// Indexed by the Vorbis quality itself, 0 to 10, so each array needs eleven entries. Quality 4
// gives 144 and "128-160".
constexpr int kOggEstimates[] = {72, 88, 104, 120, 144, 176, 204, 240, 288, 410, 750};
constexpr const char* kOggRanges[] = {"64-80",   "80-96",   "96-112",  "112-128",
                                      "128-160", "160-192", "192-224", "224-256",
                                      "256-320", "320-500", "500-1000"};
// The AAC arrays are indexed by VBRQuality, 0 to 10, which is not the number the encoder gets.
// Setting 2 is shown as "~120-145", estimated at 130 and passed on as 100.
constexpr int kAACEstimates[] = {30, 70, 130, 180, 215, 235, 255, 270, 280, 290, 305};
constexpr const char* kAACRanges[] = {"~25-35",   "~65-75",   "~120-145", "~175-205",
                                      "~200-230", "~220-250", "~235-270", "~250-285",
                                      "~260-300", "~275-310", "~285-320"};
constexpr int kAACQualities[] = {10, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500};
// In the order of kWavPackProfileNames: 0 is fast, 1 is high.
constexpr const char* kWavPackModes[] = {"-i -f", "-i -h"};

// The format options of the command line.
constexpr const char* kRateModes[] = {"vbr", "cbr"};
// For these choice lists the position is what a setter receives, so reordering one changes the
// meaning of the stored settings.
constexpr const char* kMP3Bitrates[] = {"96", "128", "160", "192", "256", "320"};
// SetGain relies on this order: 1 is track, 2 is album, and 3, loudness, leaves the format's gain
// tool off.
constexpr const char* kGainTools[] = {"off", "track", "album", "loudness"};
// "on" and "track" both turn the FLAC gain on, as it has no album mode.
constexpr const char* kFLACGain[] = {"off", "on", "track", "loudness"};
constexpr const char* kLoudnessOnly[] = {"off", "loudness"};
constexpr const char* kMPCProfileNames[] = {"thumb", "radio", "standard", "extreme", "insane"};
constexpr const char* kWavPackProfileNames[] = {"fast", "high"};
constexpr const char* kWMAFrequencies[] = {"44100", "48000"};
// The WMA row turns these positions into channel counts: 0 is 2 channels, 1 is 6 and 2 is 8.
constexpr const char* kWMAChannels[] = {"2", "5.1", "7.1"};

// The length comes from the array itself, so the allowed range follows the table when a choice is
// added. The six MP3 bitrates give the range 0 to 5. Without a setter the option has no function
// of its own to store the choice.
template <std::size_t N>
constexpr TFormatOption Choice(const char* name, const char* const (&choices)[N],
                               void (*set)(TEncoderSettings&, int) = nullptr,
                               bool numbersToo = false) {
    // The values are given by position, so they depend on the order of TFormatOption's members.
    return {name, 0, static_cast<int>(N) - 1, choices, static_cast<int>(N), numbersToo, set};
}
// A plain number between low and high, both allowed by the records below as real settings: there
// are no choices, and the setter gets the number itself and not a position.
constexpr TFormatOption Range(const char* name, int low, int high,
                              void (*set)(TEncoderSettings&, int)) {
    return {.Name = name, .Low = low, .High = high, .SetNumber = set};
}
// An option only a constant (+1) or a variable (-1) rate takes.
constexpr TFormatOption Needs(int rate, TFormatOption o) {
    // The option came by value, so the one passed in is not changed.
    o.NeedsRate = rate;
    return o;
}
constexpr TFormatOption Custom(void (*set)(TEncoderSettings&, const std::string&)) {
    return {.Name = "custom", .SetText = set};
}
// flag returns a reference to the setting, so one function serves to read it and to write it. The
// order of kRateModes fits a bool: vbr is 0 and false, cbr is 1 and true.
constexpr TFormatOption RateMode(bool& (*flag)(TEncoderSettings&)) {
    return {
        .Name = "mode", .High = 1, .Choices = kRateModes, .ChoiceCount = 2, .ConstantRate = flag};
}
// --gain off|track|album|loudness for a gain tool with both modes.
void SetGain(int g, bool& use, bool& track, bool& album) {
    // Both off (0) and loudness (3) clear use. Track and album then keep their old values, so the
    // mode chosen last is still there when gain is turned on again.
    use = g == 1 || g == 2;
    if (use) {
        track = g == 1;
        album = g == 2;
    }
}
// Has no setter: for the formats that use it, choosing loudness changes no field through this
// record.
constexpr TFormatOption kLoudness = Choice("gain", kLoudnessOnly);
// The three AAC encoders' records take the same options.
template <TAACEncodeParams TEncoderSettings::*R> constexpr TFormatOption AACQuality() {
    // The record is picked by a template argument and not captured, so the lambda still converts
    // to the plain function pointer a constant table can hold. One body thus serves AAC, M4A and
    // MP4.
    return Range("quality", 0, 10, [](TEncoderSettings& s, int v) { (s.*R).VBRQuality = v; });
}
template <TAACEncodeParams TEncoderSettings::*R> constexpr TFormatOption AACCustom() {
    return Custom([](TEncoderSettings& s, const std::string& v) { (s.*R).CustomString = v; });
}

// A layout gives the command twice: as a text with places for the program, the switches and the
// output, and as a list of the arguments that follow the switches. A change to one form usually
// has to be made in the other too. The lone "-" stands for standard input.
constexpr TCommandLayout kFLACLayout{"{exe} {sw} -f -o {out} -", {"-f", "-o", "{out}", "-"}};
constexpr TCommandLayout kOggLayout{"{exe} {sw} -o {out} -", {"-o", "{out}", "-"}};
// LAME takes its input before its output, so "-" comes first here.
constexpr TCommandLayout kMP3Layout{"{exe} {sw} - {out}", {"-", "{out}"}};
// The "-" for standard input is missing here because ProfileSwitch ends with it: "--standard - "
// followed by the output. WavPack gets it from ModeSwitch in the same way.
constexpr TCommandLayout kMPCLayout{"{exe} {sw} {out}", {"{out}"}};
// This wavpack reads standard input only when the output comes with -o.
constexpr TCommandLayout kWavPackLayout{"{exe} {sw} {out}", {"-o", "{out}"}};
constexpr TCommandLayout kADTSLayout{"{exe} {sw} -o {out} -", {"-o", "{out}", "-"}};
// -w makes faac wrap the AAC data in an MP4 container, which is what sets M4A and MP4 apart from
// the bare AAC layout above.
constexpr TCommandLayout kMP4Layout{"{exe} {sw} -w -o {out} -", {"-w", "-o", "{out}", "-"}};
// No -o here, unlike the two layouts above. The output follows the custom string directly, so that
// string has to end with the switch that takes it.
constexpr TCommandLayout kAACCustomLayout{"{exe} {sw} {out} -", {"{out}", "-"}};

// Fills both the custom text and the switches made from the quality setting; the choice between
// them is not made here.
TEncoderSetup AACSetup(const TAACEncodeParams& p) {
    return {p.FAACLocation, p.CustomString, QualityArgument(p)};
}

// The album flag is not handed on: with gain in use, a false track flag means album. SetGain keeps
// the two flags opposite whenever it turns gain on.
TGainChoice MP3Gain(const TEncodeParams& j) {
    const auto& m = j.MP3EncodeParams;
    return {m.UseMP3Gain, m.UseMP3TrackGain, m.VerboseMP3Gain, m.MP3GainPath};
}
TGainChoice FLACGain(const TEncodeParams& j) { // no album mode
    const auto& f = j.FLACEncodeParams;
    return {f.UseFLACGain, true, f.VerboseFLACGain, f.MetaFlacPath};
}
TGainChoice VorbisGain(const TEncodeParams& j) {
    const auto& o = j.OggEncodeParams;
    return {o.UseVorbisGain, o.UseVorbisTrackGain, o.VerboseVorbisGain, o.VorbisGainPath};
}
TGainChoice WavPackGain(const TEncodeParams& j) {
    const auto& w = j.WAVPackEncodeParams;
    return {w.UseWVPackGain, w.UseWVPackTrackGain, w.VerboseWVPackGain, w.WVPackGainPath};
}

// The rows must stand in the order of their ListIndex, 0 to 9, because EncoderModeFromListIndex
// uses the list index as a position in this array. The lambdas capture nothing, which lets them be
// stored as plain function pointers in a constant table. A new format also changes the array size
// here and in the return type of EncoderFormats.
constexpr std::array<TEncoderFormat, 10> kFormats{{
    {.Mode = emToAAC,
     .Name = "AAC",
     .ListIndex = 0,
     .Extension = ".aac",
     .Caption = "AAC",
     .LogTag = "ToAAC",
     .Describe = [](const TEncodeParams& j) { return Description(j.AACEncodeParams); },
     .Bitrate = [](const TEncodeParams& j) { return EstimatedBitrate(j.AACEncodeParams); },
     .Tool = TEncoderTool::Faac,
     .Setup = [](const TEncodeParams& j) { return AACSetup(j.AACEncodeParams); },
     .Layout = kADTSLayout,
     .CustomLayout = kAACCustomLayout,
     // no container to record the encoder's delay: a frame more
     .LengthTolerance = 2 * 1024,
     .TagWriter = aftAAC,
     .Options = {AACQuality<&TEncoderSettings::AAC>(), AACCustom<&TEncoderSettings::AAC>(),
                 kLoudness}},
    {.Mode = emToFLAC,
     .Name = "FLAC",
     .ListIndex = 1,
     .Extension = ".flac",
     .Caption = "Flac",
     .LogTag = "ToFLAC",
     .Describe = [](const TEncodeParams& j) { return Description(j.FLACEncodeParams); },
     .Bitrate = [](const TEncodeParams&) { return 900; },
     .Tool = TEncoderTool::Flac,
     .Setup =
         [](const TEncodeParams& j) {
             const auto& f = j.FLACEncodeParams;
             // Compression 8 becomes the switch "-8".
             return TEncoderSetup{f.FLACLocation, f.CustomString,
                                  "-" + std::to_string(f.FLACCompression)};
         },
     .Layout = kFLACLayout,
     .CustomLayout = kFLACLayout,
     .Gain = {TEncoderTool::MetaFlac, " --add-replay-gain ", "", "", {"--add-replay-gain"}, {}},
     .GainOf = FLACGain,
     .Lossless = true,
     .TagWriter = aftFLAC,
     .Options = {Range("compression", 0, 8,
                       [](TEncoderSettings& s, int v) { s.FLAC.FLACCompression = v; }),
                 Custom([](TEncoderSettings& s, const std::string& v) { s.FLAC.CustomString = v; }),
                 Choice(
                     "gain", kFLACGain,
                     [](TEncoderSettings& s, int g) { s.FLAC.UseFLACGain = g == 1 || g == 2; })}},
    {.Mode = emToM4A,
     .Name = "M4A",
     .ListIndex = 2,
     .Extension = ".m4a",
     .Caption = "M4A",
     .LogTag = "ToM4A",
     .Describe = [](const TEncodeParams& j) { return Description(j.M4AEncodeParams); },
     .Bitrate = [](const TEncodeParams& j) { return EstimatedBitrate(j.M4AEncodeParams); },
     .Tool = TEncoderTool::Faac,
     .Setup = [](const TEncodeParams& j) { return AACSetup(j.M4AEncodeParams); },
     .Layout = kMP4Layout,
     .CustomLayout = kAACCustomLayout,
     .LengthTolerance = 1024,
     .TagWriter = aftM4A,
     .Options = {AACQuality<&TEncoderSettings::M4A>(), AACCustom<&TEncoderSettings::M4A>(),
                 kLoudness}},
    {.Mode = emToMP3,
     .Name = "MP3",
     .ListIndex = 3,
     .Extension = ".mp3",
     .Caption = "MP3",
     .LogTag = "ToMP3",
     .Describe = [](const TEncodeParams& j) { return Description(j.MP3EncodeParams); },
     .Bitrate = [](const TEncodeParams& j) { return EstimatedBitrate(j.MP3EncodeParams); },
     .Tool = TEncoderTool::Lame,
     // The LAME arguments are always the job's own: the preset or the user's.
     .Setup =
         [](const TEncodeParams& j) {
             const auto& m = j.MP3EncodeParams;
             // LamePreset already holds arguments as text and steps in when the user gave none.
             // The third value, the generated switches, therefore stays empty.
             return TEncoderSetup{m.LameLocation,
                                  m.CustomLameParams.empty() ? m.LamePreset : m.CustomLameParams,
                                  ""};
         },
     .Layout = kMP3Layout,
     .CustomLayout = kMP3Layout,
     // LAME resamples by itself but takes at most two channels
     .MaxChannels = 2,
     .Gain = {TEncoderTool::MP3Gain, " /r /c ", " /a /c ", ".mp3", {"-r", "-c"}, {"-a", "-c"}},
     .GainOf = MP3Gain,
     .LengthTolerance = 1152,
     .TagWriter = aftMPEG,
     .Options = {RateMode([](TEncoderSettings& s) -> bool& { return s.MP3.EncodeInCBR; }),
                 Needs(1, Choice("bitrate", kMP3Bitrates,
                                 [](TEncoderSettings& s, int v) { s.MP3.CBRPreset = v; })),
                 Needs(-1, Choice("vbr-range", kMP3VBRRanges,
                                  [](TEncoderSettings& s, int v) { s.MP3.VBRPreset = v; })),
                 Custom([](TEncoderSettings& s, const std::string& v) {
                     // Trimmed because other code tests this string with empty(): a few blanks
                     // would otherwise count as custom arguments and push the preset aside.
                     s.MP3.CustomLameParams = TrimBlanks(v);
                 }),
                 Choice("gain", kGainTools,
                        [](TEncoderSettings& s, int g) {
                            SetGain(g, s.MP3.UseMP3Gain, s.MP3.UseMP3TrackGain,
                                    s.MP3.UseMP3AlbumGain);
                        })}},
    {.Mode = emToMP4,
     .Name = "MP4",
     .ListIndex = 4,
     .Extension = ".mp4",
     .Caption = "MP4",
     .LogTag = "ToMP4",
     .Describe = [](const TEncodeParams& j) { return Description(j.MP4EncodeParams); },
     .Bitrate = [](const TEncodeParams& j) { return EstimatedBitrate(j.MP4EncodeParams); },
     .Tool = TEncoderTool::Faac,
     .Setup = [](const TEncodeParams& j) { return AACSetup(j.MP4EncodeParams); },
     .Layout = kMP4Layout,
     .CustomLayout = kAACCustomLayout,
     .LengthTolerance = 1024,
     .TagWriter = aftM4A,
     .Options = {AACQuality<&TEncoderSettings::MP4>(), AACCustom<&TEncoderSettings::MP4>(),
                 kLoudness}},
    {.Mode = emToMPC,
     .Name = "MPC",
     .ListIndex = 5,
     .Extension = ".mpc",
     .Caption = "MPC",
     .LogTag = "ToMPC",
     .Describe = [](const TEncodeParams& j) { return Description(j.MPCEncodeParams); },
     .Bitrate = [](const TEncodeParams& j) { return EstimatedBitrate(j.MPCEncodeParams); },
     .Tool = TEncoderTool::MPCEnc,
     .Setup =
         [](const TEncodeParams& j) {
             const auto& m = j.MPCEncodeParams;
             return TEncoderSetup{m.MPCEncLocation, m.CustomString, ProfileSwitch(m)};
         },
     .Layout = kMPCLayout,
     .CustomLayout = kMPCLayout,
     // the Musepack encoder knows four rates and two channels
     .MaxChannels = 2,
     .Rates = {32000, 37800, 44100, 48000},
     .FallbackRates = {44100, 48000},
     // no container to record the encoder's delay: a frame more
     .LengthTolerance = 2 * 1152,
     .TagWriter = aftMPEGPlus,
     .Options = {Choice(
                     "profile", kMPCProfileNames,
                     [](TEncoderSettings& s, int v) { s.MPC.Quality = v; }, true),
                 Custom([](TEncoderSettings& s, const std::string& v) { s.MPC.CustomString = v; }),
                 kLoudness}},
    {.Mode = emToOgg,
     .Name = "Ogg Vorbis",
     .ListIndex = 6,
     .Extension = ".ogg",
     .Caption = "Ogg Vorbis",
     .LogTag = "ToOgg",
     .ShortNames = {"ogg"},
     .Describe = [](const TEncodeParams& j) { return Description(j.OggEncodeParams); },
     .Bitrate = [](const TEncodeParams& j) { return EstimatedBitrate(j.OggEncodeParams); },
     .Tool = TEncoderTool::OggEnc,
     .Setup =
         [](const TEncodeParams& j) {
             const auto& o = j.OggEncodeParams;
             return TEncoderSetup{o.OggLocation, o.CustomString,
                                  "-q " + std::to_string(o.OggQuality)};
         },
     .Layout = kOggLayout,
     .CustomLayout = kOggLayout,
     .Gain = {TEncoderTool::VorbisGain, " ", " -a ", ".ogg", {}, {"-a"}},
     .GainOf = VorbisGain,
     // Vorbis frames: at most 2048 samples
     .LengthTolerance = 2048,
     .TagWriter = aftOGG,
     .Options = {Range("quality", 0, 10, [](TEncoderSettings& s, int v) { s.Ogg.OggQuality = v; }),
                 Custom([](TEncoderSettings& s, const std::string& v) { s.Ogg.CustomString = v; }),
                 Choice("gain", kGainTools,
                        [](TEncoderSettings& s, int g) {
                            SetGain(g, s.Ogg.UseVorbisGain, s.Ogg.UseVorbisTrackGain,
                                    s.Ogg.UseVorbisAlbumGain);
                        })}},
    {.Mode = emToWAVE,
     .Name = "Wave",
     .ListIndex = 7,
     .Extension = ".wav",
     .Caption = "Wave",
     .LogTag = "ToWave",
     .ShortNames = {"wav", "wave"},
     .Describe = [](const TEncodeParams&) { return std::string("Wave"); },
     .Bitrate = [](const TEncodeParams&) { return 1411; },
     .Encoder = TEncoderKind::WaveWriter,
     .Lossless = true,
     .TagWriter = aftWAVE,
     .HoldsReplayGain = false,
     .HasSettings = false,
     .Options = {kLoudness}},
    {.Mode = emToWAVPack,
     .Name = "WAVPack",
     .ListIndex = 8,
     .Extension = ".wv",
     .Caption = "WAVPack",
     .LogTag = "ToWAVPack",
     .ShortNames = {"wv"},
     .Describe = [](const TEncodeParams& j) { return Description(j.WAVPackEncodeParams); },
     .Bitrate = [](const TEncodeParams&) { return 700; },
     .Tool = TEncoderTool::WavPack,
     .Setup =
         [](const TEncodeParams& j) {
             const auto& w = j.WAVPackEncodeParams;
             return TEncoderSetup{w.WAVPackLocation, w.CustomString, ModeSwitch(w)};
         },
     .Layout = kWavPackLayout,
     .CustomLayout = kWavPackLayout,
     .Gain = {TEncoderTool::WVGain, " ", " -a ", ".wv", {}, {"-a"}},
     .GainOf = WavPackGain,
     .Lossless = true,
     .TagWriter = aftWavePack,
     .Options = {Choice(
                     "profile", kWavPackProfileNames,
                     [](TEncoderSettings& s, int v) { s.WAVPack.Quality = v; }, true),
                 Custom(
                     [](TEncoderSettings& s, const std::string& v) { s.WAVPack.CustomString = v; }),
                 Choice("gain", kGainTools,
                        [](TEncoderSettings& s, int g) {
                            SetGain(g, s.WAVPack.UseWVPackGain, s.WAVPack.UseWVPackTrackGain,
                                    s.WAVPack.UseWVPackAlbumGain);
                        })}},
    {.Mode = emToWMA,
     .Name = "WMA",
     .ListIndex = 9,
     .Extension = ".wma",
     .Caption = "WMA",
     .LogTag = "ToWMA",
     .Describe = [](const TEncodeParams& j) { return Description(j.WMAEncodeParams); },
     .Bitrate = [](const TEncodeParams& j) { return EstimatedBitrate(j.WMAEncodeParams); },
     .Encoder = TEncoderKind::WMAWriter,
     // WMA drops the last partial frame of at most 2048 samples
     .LengthTolerance = 2048,
     .TagWriter = aftWMA,
     // The rates the encoder offers lie in this range (the settings keep it too).
     .Options = {RateMode([](TEncoderSettings& s) -> bool& { return s.WMA.IsCBR; }),
                 Needs(1, Range("bitrate", 32, 320,
                                [](TEncoderSettings& s, int v) { s.WMA.CBRBitrate = v; })),
                 Needs(-1, Range("quality", 1, 100,
                                 [](TEncoderSettings& s, int v) { s.WMA.VBRBitrate = v; })),
                 Choice("frequency", kWMAFrequencies,
                        [](TEncoderSettings& s, int v) { s.WMA.Frequency = v ? 48000 : 44100; }),
                 Choice("channels", kWMAChannels,
                        [](TEncoderSettings& s, int c) {
                            // Turns the position in kWMAChannels into a number of channels: "5.1"
                            // is 6 and "7.1" is 8. ChannelsText makes the way back.
                            s.WMA.Channels = c == 0 ? 2 : c == 1 ? 6 : 8;
                        }),
                 kLoudness}},
}};

} // namespace

const TEncoderWords& EncoderWords() {
    return gWords;
}
void SetEncoderWords(const TEncoderWords& words) {
    gWords = words;
}

const std::array<TEncoderFormat, 10>& EncoderFormats() {
    return kFormats;
}

// The pointer leads into the constant table, so it stays valid for the whole program and must not
// be freed. A mode without a row, such as emUnknown, gives null, which callers have to test.
const TEncoderFormat* FindEncoderFormat(TEncoderMode mode) {
    for (const auto& f : kFormats)
        if (f.Mode == mode) return &f;
    return nullptr;
}

// The reverse of ListIndexOfEncoderMode. That one gives -1 for an unknown mode, and -1 comes back
// here as emUnknown.
TEncoderMode EncoderModeFromListIndex(int index) {
    return index >= 0 && index < static_cast<int>(kFormats.size()) ? kFormats[index].Mode
                                                                   : emUnknown;
}

const TEncoderFormat* FindEncoderFormatByExtension(const std::string& extension) {
    // The table's extensions are lower case with their dot, so ".MP3" is found but "mp3" is not.
    const std::string ext = text::LowerAscii(extension);
    for (const auto& f : kFormats)
        if (ext == f.Extension) return &f;
    return nullptr;
}

const TFormatOption* FindFormatOption(const TEncoderFormat& format, const std::string& name) {
    // The row's unused option slots have a null name, and comparing a string with null is
    // undefined, hence the test first. The name must match in case too.
    for (const auto& o : format.Options)
        if (o.Name && name == o.Name) return &o;
    return nullptr;
}

int ListIndexOfEncoderMode(TEncoderMode mode) {
    const auto* f = FindEncoderFormat(mode);
    return f ? f->ListIndex : -1;
}

std::string TEncodingHelpers::GetFileExtByType(TEncoderMode mode) {
    const auto* f = FindEncoderFormat(mode);
    return f ? f->Extension : "";
}

// Gathers the separate records into one job and asks the overload below. FLAC, WAVPack and Wave
// have no parameter because their rows return fixed numbers. The three AAC records share one type,
// so swapping them still compiles; their order is M4A, MP4, AAC.
int TEncodingHelpers::GetActiveEncodingBitrate(
    TEncoderMode mode, const TMP3EncodeParams& mp3, const TAACEncodeParams& m4a,
    const TAACEncodeParams& mp4, const TAACEncodeParams& aac, const TWMAEncodeParams& wma,
    const TMPCEncodeParams& mpc, const TOggEncodeParams& ogg) {
    TEncodeParams j;
    j.EncoderMode = mode;
    j.MP3EncodeParams = mp3;
    j.M4AEncodeParams = m4a;
    j.MP4EncodeParams = mp4;
    j.AACEncodeParams = aac;
    j.WMAEncodeParams = wma;
    j.MPCEncodeParams = mpc;
    j.OggEncodeParams = ogg;
    return GetActiveEncodingBitrate(j);
}

int TEncodingHelpers::GetActiveEncodingBitrate(const TEncodeParams& j) {
    const TEncoderFormat* f = FindEncoderFormat(j.EncoderMode);
    // 128 is the answer for a mode without a row.
    return f ? f->Bitrate(j) : 128;
}

// Preset 3 gives 192 at a constant rate and 224 at a variable one; a preset outside the arrays
// gives 0. Custom arguments are not looked at, so such a job still gets its preset's number.
int EstimatedBitrate(const TMP3EncodeParams& p) {
    return p.EncodeInCBR ? Pick(kMP3CBRRates, p.CBRPreset, 0)
                         : Pick(kMP3VBREstimates, p.VBRPreset, 0);
}
int EstimatedBitrate(const TMPCEncodeParams& p) {
    return Pick(kMPCEstimates, p.Quality, 0);
}
// A quality outside 0 to 10 gives 144, the estimate of quality 4.
int EstimatedBitrate(const TOggEncodeParams& p) {
    return Pick(kOggEstimates, p.OggQuality, 144);
}
int EstimatedBitrate(const TWMAEncodeParams& p) {
    return p.IsCBR ? p.CBRBitrate : p.VBRBitrate;
}
int EstimatedBitrate(const TAACEncodeParams& p) {
    return Pick(kAACEstimates, p.VBRQuality, 192);
}

// Custom arguments replace the whole text, gain included, as the settings behind the rest are then
// not what LAME is given. Otherwise preset 3 reads "192 kbps" at a constant rate and "~192-256
// kbps" at a variable one, each after its translated word, with the gain mode last.
std::string Description(const TMP3EncodeParams& p) {
    if (!p.CustomLameParams.empty()) return "Custom: " + p.CustomLameParams;
    std::string s = p.EncodeInCBR
                        ? Format("%s, %d kbps", gWords.ConstantBitrate.c_str(), EstimatedBitrate(p))
                        : Format("%s, ~%s kbps", gWords.VariableBitrate.c_str(),
                                 Pick(kMP3VBRRanges, p.VBRPreset, ""));
    return s + GainSuffix(p.UseMP3Gain, p.UseMP3TrackGain);
}

// Unlike MP3, the custom text itself is not shown, and gain is named without a mode because FLAC
// has only one.
std::string Description(const TFLACEncodeParams& p) {
    if (!p.CustomString.empty()) return "Custom settings";
    std::string s = Format("%s %d", gWords.Compression.c_str(), p.FLACCompression);
    if (p.UseFLACGain) s += ", " + gWords.NormalizeVolume;
    return s;
}

std::string Description(const TOggEncodeParams& p) {
    if (!p.CustomString.empty()) return "Custom: " + p.CustomString;
    return Format("%s, %s kbps", gWords.VariableBitrate.c_str(),
                  Pick(kOggRanges, p.OggQuality, "")) +
           GainSuffix(p.UseVorbisGain, p.UseVorbisTrackGain);
}

std::string Description(const TMPCEncodeParams& p) {
    if (!p.CustomString.empty()) return "Custom: " + p.CustomString;
    return Format("%s, %s kbps", gWords.VariableBitrate.c_str(), Pick(kMPCRanges, p.Quality, ""));
}

std::string Description(const TWAVPackEncodeParams& p) {
    if (!p.CustomString.empty()) return "Custom settings";
    // Pointers, so that Pick copies an address and not a string. Its result is dereferenced at
    // once, which is why the fallback is an empty string's address and not null.
    const std::string* modes[] = {&gWords.FastMode, &gWords.HighQuality};
    static const std::string none;
    return *Pick(modes, p.Quality, &none) + GainSuffix(p.UseWVPackGain, p.UseWVPackTrackGain);
}

std::string Description(const TWMAEncodeParams& p) {
    const std::string channels = ChannelsText(p);
    if (p.IsCBR)
        return Format("%s, %d kbps, %d Hz, %s", gWords.ConstantBitrate.c_str(), p.CBRBitrate,
                      p.Frequency, channels.c_str());
    // In variable mode VBRBitrate holds a quality from 1 to 100, so it is shown after the word for
    // quality and without kbps.
    return Format("%s, %s: %d, %d Hz, %s", gWords.VariableBitrate.c_str(), gWords.Quality.c_str(),
                  p.VBRBitrate, p.Frequency, channels.c_str());
}

std::string Description(const TAACEncodeParams& p) {
    if (!p.CustomString.empty()) return "Custom: " + p.CustomString;
    return Format("%s kbps", Pick(kAACRanges, p.VBRQuality, ""));
}

// The format comes from mode alone and j.EncoderMode is not read, so one job can be described for
// any format in turn.
std::string Description(const TEncodeParams& j, TEncoderMode mode) {
    const TEncoderFormat* f = FindEncoderFormat(mode);
    return f ? f->Describe(j) : std::string();
}

std::string ChannelsText(const TWMAEncodeParams& p) {
    // Any count other than 6 or 8 is shown as "2".
    const char* layout = p.Channels == 6 ? "5.1" : p.Channels == 8 ? "7.1" : "2";
    return std::string(layout) + " " + gWords.Channels;
}

// A constant preset 4 gives "-h -b 256". A variable preset 3 gives "-h --vbr-new -b 192 -B 256",
// where -b is the lowest rate and -B the highest. A preset out of range falls back to 160, or to
// 160 up to 192, so LAME is never given a rate of 0.
std::string LAMEArguments(const TMP3EncodeParams& p) {
    if (!p.CustomLameParams.empty()) return p.CustomLameParams;
    if (p.EncodeInCBR) return Format("-h -b %d", Pick(kMP3CBRRates, p.CBRPreset, 160));
    return Format("-h --vbr-new -b %d -B %d", Pick(kMP3VBRLow, p.VBRPreset, 160),
                  Pick(kMP3VBRHigh, p.VBRPreset, 192));
}

// Quality 2 gives "--standard - ". The dash names standard input and has to stay last, as
// kMPCLayout puts the output right after it. A quality out of range leaves just the dash, and with
// it the encoder's own default profile.
std::string ProfileSwitch(const TMPCEncodeParams& p) {
    return std::string(Pick(kMPCProfiles, p.Quality, "")) + " - ";
}

// Quality 1 gives "-i -h - ", with the input dash last for the same reason as in ProfileSwitch.
std::string ModeSwitch(const TWAVPackEncodeParams& p) {
    return std::string(Pick(kWavPackModes, p.Quality, "")) + " - ";
}

// The fallback of 100 is the value of setting 2.
int QualityValue(const TAACEncodeParams& p) {
    return Pick(kAACQualities, p.VBRQuality, 100);
}

std::string QualityArgument(const TAACEncodeParams& p) {
    return Format("-q %d", QualityValue(p));
}

int CoreCount() {
    // The cap keeps the multiplication in MaxJobs far from overflowing.
    return std::min(UsableCpuCount(), 1024);
}

int MaxJobs() {
    // Six cores allow 24 jobs; from 16 cores on the limit stays at 64.
    return std::min(4 * CoreCount(), 64);
}

int EffectiveJobs(int jobs, std::size_t files) {
    // Zero or a negative number asks for one job per core. On 8 cores with 20 files, 0 gives 8
    // jobs and 100 is cut to MaxJobs, 32, and then to the 20 files.
    const int wanted = jobs > 0 ? jobs : CoreCount();
    const auto capped = static_cast<std::size_t>(std::min(wanted, MaxJobs()));
    // No more jobs than files, yet at least one, so an empty list still gives 1 and not 0.
    return static_cast<int>(std::max<std::size_t>(1, std::min(capped, files)));
}

} // namespace zelvic
