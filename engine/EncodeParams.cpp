#include "engine/EncodeParams.h"

#include "base/Cpu.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace zelvic {

namespace {

// Replaced once at start-up, before any worker thread reads it.
TEncoderWords gWords;

constexpr std::array<TEncoderFormat, 10> kFormats{{
    {emToAAC, "AAC", 0, ".aac", "AAC", "ToAAC"},
    {emToFLAC, "FLAC", 1, ".flac", "Flac", "ToFLAC"},
    {emToM4A, "M4A", 2, ".m4a", "M4A", "ToM4A"},
    {emToMP3, "MP3", 3, ".mp3", "MP3", "ToMP3"},
    {emToMP4, "MP4", 4, ".mp4", "MP4", "ToMP4"},
    {emToMPC, "MPC", 5, ".mpc", "MPC", "ToMPC"},
    {emToOgg, "Ogg Vorbis", 6, ".ogg", "Ogg Vorbis", "ToOgg"},
    {emToWAVE, "Wave", 7, ".wav", "Wave", "ToWave"},
    {emToWAVPack, "WAVPack", 8, ".wv", "WAVPack", "ToWAVPack"},
    {emToWMA, "WMA", 9, ".wma", "WMA", "ToWMA"},
}};

// Value of table[index], or fallback when index is outside the table.
template <class T, std::size_t N> T Pick(const T (&table)[N], int index, T fallback) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : fallback;
}

template <class... Args> std::string Format(const char* fmt, Args... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(s.data(), s.size() + 1, fmt, args...);
    return s;
}

std::string GainSuffix(bool use, bool track) {
    if (!use) return {};
    return ", " + (track ? gWords.NormalizeTrack : gWords.NormalizeAlbum);
}

constexpr int kMP3CBRRates[] = {96, 128, 160, 192, 256, 320};
constexpr int kMP3VBRLow[] = {96, 128, 160, 192, 256};
constexpr int kMP3VBRHigh[] = {128, 160, 192, 256, 320};
constexpr const char* kMP3VBRRanges[] = {"96-128", "128-160", "160-192", "192-256", "256-320"};
constexpr int kMP3VBREstimates[] = {112, 144, 176, 224, 288};
constexpr int kMPCEstimates[] = {90, 130, 180, 210, 240};
constexpr const char* kMPCRanges[] = {"~90", "~130", "~180", "~210", "~240"};
constexpr const char* kMPCProfiles[] = {"--thumb", "--radio", "--standard", "--extreme",
                                        "--insane"};
constexpr int kOggEstimates[] = {72, 88, 104, 120, 144, 176, 204, 240, 288, 410, 750};
constexpr const char* kOggRanges[] = {"64-80",   "80-96",   "96-112",  "112-128",
                                      "128-160", "160-192", "192-224", "224-256",
                                      "256-320", "320-500", "500-1000"};
constexpr int kAACEstimates[] = {30, 70, 130, 180, 215, 235, 255, 270, 280, 290, 305};
constexpr const char* kAACRanges[] = {"~25-35",   "~65-75",   "~120-145", "~175-205",
                                      "~200-230", "~220-250", "~235-270", "~250-285",
                                      "~260-300", "~275-310", "~285-320"};
constexpr int kAACQualities[] = {10, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500};
constexpr const char* kWavPackModes[] = {"-i -f", "-i -h"};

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

const TEncoderFormat* FindEncoderFormat(TEncoderMode mode) {
    for (const auto& f : kFormats)
        if (f.Mode == mode) return &f;
    return nullptr;
}

TEncoderMode EncoderModeFromListIndex(int index) {
    return index >= 0 && index < static_cast<int>(kFormats.size()) ? kFormats[index].Mode
                                                                   : emUnknown;
}

int ListIndexOfEncoderMode(TEncoderMode mode) {
    const auto* f = FindEncoderFormat(mode);
    return f ? f->ListIndex : -1;
}

std::string TEncodingHelpers::GetFileExtByType(TEncoderMode mode) {
    const auto* f = FindEncoderFormat(mode);
    return f ? f->Extension : "";
}

int TEncodingHelpers::GetActiveEncodingBitrate(
    TEncoderMode mode, const TMP3EncodeParams& mp3, const TAACEncodeParams& m4a,
    const TAACEncodeParams& mp4, const TAACEncodeParams& aac, const TWMAEncodeParams& wma,
    const TMPCEncodeParams& mpc, const TOggEncodeParams& ogg) {
    switch (mode) {
    case emToWAVE:
        return 1411;
    case emToMP3:
        return EstimatedBitrate(mp3);
    case emToFLAC:
        return 900;
    case emToOgg:
        return EstimatedBitrate(ogg);
    case emToMPC:
        return EstimatedBitrate(mpc);
    case emToWAVPack:
        return 700;
    case emToWMA:
        return EstimatedBitrate(wma);
    case emToAAC:
        return EstimatedBitrate(aac);
    case emToMP4:
        return EstimatedBitrate(mp4);
    case emToM4A:
        return EstimatedBitrate(m4a);
    case emUnknown:
        break;
    }
    return 128;
}

int TEncodingHelpers::GetActiveEncodingBitrate(const TEncodeParams& j) {
    return GetActiveEncodingBitrate(j.EncoderMode, j.MP3EncodeParams, j.M4AEncodeParams,
                                    j.MP4EncodeParams, j.AACEncodeParams, j.WMAEncodeParams,
                                    j.MPCEncodeParams, j.OggEncodeParams);
}

int EstimatedBitrate(const TMP3EncodeParams& p) {
    return p.EncodeInCBR ? Pick(kMP3CBRRates, p.CBRPreset, 0)
                         : Pick(kMP3VBREstimates, p.VBRPreset, 0);
}
int EstimatedBitrate(const TMPCEncodeParams& p) {
    return Pick(kMPCEstimates, p.Quality, 0);
}
int EstimatedBitrate(const TOggEncodeParams& p) {
    return Pick(kOggEstimates, p.OggQuality, 144);
}
int EstimatedBitrate(const TWMAEncodeParams& p) {
    return p.IsCBR ? p.CBRBitrate : p.VBRBitrate;
}
int EstimatedBitrate(const TAACEncodeParams& p) {
    return Pick(kAACEstimates, p.VBRQuality, 192);
}

std::string Description(const TMP3EncodeParams& p) {
    if (!p.CustomLameParams.empty()) return "Custom: " + p.CustomLameParams;
    std::string s = p.EncodeInCBR
                        ? Format("%s, %d kbps", gWords.ConstantBitrate.c_str(), EstimatedBitrate(p))
                        : Format("%s, ~%s kbps", gWords.VariableBitrate.c_str(),
                                 Pick(kMP3VBRRanges, p.VBRPreset, ""));
    return s + GainSuffix(p.UseMP3Gain, p.UseMP3TrackGain);
}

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
    const std::string* modes[] = {&gWords.FastMode, &gWords.HighQuality};
    static const std::string none;
    return *Pick(modes, p.Quality, &none) + GainSuffix(p.UseWVPackGain, p.UseWVPackTrackGain);
}

std::string Description(const TWMAEncodeParams& p) {
    const std::string channels = ChannelsText(p);
    if (p.IsCBR)
        return Format("%s, %d kbps, %d Hz, %s", gWords.ConstantBitrate.c_str(), p.CBRBitrate,
                      p.Frequency, channels.c_str());
    return Format("%s, %s: %d, %d Hz, %s", gWords.VariableBitrate.c_str(), gWords.Quality.c_str(),
                  p.VBRBitrate, p.Frequency, channels.c_str());
}

std::string Description(const TAACEncodeParams& p) {
    if (!p.CustomString.empty()) return "Custom: " + p.CustomString;
    return Format("%s kbps", Pick(kAACRanges, p.VBRQuality, ""));
}

std::string Description(const TEncodeParams& j, TEncoderMode mode) {
    switch (mode) {
    case emToWAVE:
        return "Wave";
    case emToMP3:
        return Description(j.MP3EncodeParams);
    case emToFLAC:
        return Description(j.FLACEncodeParams);
    case emToOgg:
        return Description(j.OggEncodeParams);
    case emToMPC:
        return Description(j.MPCEncodeParams);
    case emToWAVPack:
        return Description(j.WAVPackEncodeParams);
    case emToWMA:
        return Description(j.WMAEncodeParams);
    case emToAAC:
        return Description(j.AACEncodeParams);
    case emToMP4:
        return Description(j.MP4EncodeParams);
    case emToM4A:
        return Description(j.M4AEncodeParams);
    case emUnknown:
        break;
    }
    return {};
}

std::string ChannelsText(const TWMAEncodeParams& p) {
    const char* layout = p.Channels == 6 ? "5.1" : p.Channels == 8 ? "7.1" : "2";
    return std::string(layout) + " " + gWords.Channels;
}

std::string LAMEArguments(const TMP3EncodeParams& p) {
    if (!p.CustomLameParams.empty()) return p.CustomLameParams;
    if (p.EncodeInCBR) return Format("-h -b %d", Pick(kMP3CBRRates, p.CBRPreset, 160));
    return Format("-h --vbr-new -b %d -B %d", Pick(kMP3VBRLow, p.VBRPreset, 160),
                  Pick(kMP3VBRHigh, p.VBRPreset, 192));
}

std::string ProfileSwitch(const TMPCEncodeParams& p) {
    return std::string(Pick(kMPCProfiles, p.Quality, "")) + " - ";
}

std::string ModeSwitch(const TWAVPackEncodeParams& p) {
    return std::string(Pick(kWavPackModes, p.Quality, "")) + " - ";
}

int QualityValue(const TAACEncodeParams& p) {
    return Pick(kAACQualities, p.VBRQuality, 100);
}

std::string QualityArgument(const TAACEncodeParams& p) {
    return Format("-q %d", QualityValue(p));
}

int CoreCount() {
    return std::min(UsableCpuCount(), 1024);
}

int MaxJobs() {
    return std::min(4 * CoreCount(), 64);
}

int EffectiveJobs(int jobs, std::size_t files) {
    const int wanted = jobs > 0 ? jobs : CoreCount();
    const auto capped = static_cast<std::size_t>(std::min(wanted, MaxJobs()));
    return static_cast<int>(std::max<std::size_t>(1, std::min(capped, files)));
}

} // namespace zelvic
