#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zelvic {

class TToolFileList;

enum TEncoderMode : std::uint8_t {
    emUnknown,
    emToWAVE,
    emToMP3,
    emToFLAC,
    emToOgg,
    emToMPC,
    emToWAVPack,
    emToWMA,
    emToAAC,
    emToMP4,
    emToM4A
};

enum TEncoderOperation : std::uint8_t {
    eoUndefined,
    eoTranscoding,     // decoding and encoding a file
    eoNormalizing,     // running a gain tool
    eoTranscodingTags, // copying tags to the new file
    eoApplyTags        // writing cached tags
};

enum TEncoderBitrateMode : std::uint8_t { tbmUndefined, tbmCBR, tbmVBR, tbmCustom };

// "Location" and "Path" fields hold the full path of an executable.
struct TMP3EncodeParams {
    bool EncodeInCBR = false;
    int CBRPreset = 0;      // 96, 128, 160, 192, 256, 320 kbit/s
    int VBRPreset = 0;      // 96-128, 128-160, 160-192, 192-256, 256-320 kbit/s
    std::string LamePreset; // the finished LAME arguments; filled only in the job
    std::string LameLocation;
    std::string CustomLameParams; // empty means none; cleared in the job
    std::string MP3GainPath;
    bool UseMP3Gain = false;
    bool UseMP3AlbumGain = false;
    bool UseMP3TrackGain = false;
    bool VerboseMP3Gain = false;

    bool operator==(const TMP3EncodeParams&) const = default;
};

struct TWMAEncodeParams {
    int Frequency = 0; // 44100 or 48000
    int Channels = 0;  // 2, 6 (5.1) or 8 (7.1)
    bool IsCBR = false;
    int CBRBitrate = 0; // kbit/s
    int VBRBitrate = 0; // quality number, higher is better

    bool operator==(const TWMAEncodeParams&) const = default;
};

// One record each for AAC, MP4 and M4A.
struct TAACEncodeParams {
    std::string FAACLocation;
    int VBRQuality = 0; // 0 to 10
    std::string CustomString;

    bool operator==(const TAACEncodeParams&) const = default;
};

struct TMPCEncodeParams {
    std::string MPCEncLocation;
    int Quality = 0; // thumb, radio, standard, extreme, insane
    std::string CustomString;

    bool operator==(const TMPCEncodeParams&) const = default;
};

struct TOggEncodeParams {
    std::string OggLocation;
    int OggQuality = 0; // 0 to 10, passed on as is
    std::string CustomString;
    std::string VorbisGainPath;
    bool UseVorbisGain = false;
    bool UseVorbisAlbumGain = false;
    bool UseVorbisTrackGain = false;
    bool VerboseVorbisGain = false;

    bool operator==(const TOggEncodeParams&) const = default;
};

struct TFLACEncodeParams {
    std::string FLACLocation;
    int FLACCompression = 0; // passed on as "-N"
    std::string CustomString;
    bool UseFLACGain = false;
    std::string MetaFlacPath;
    bool VerboseFLACGain = false;

    bool operator==(const TFLACEncodeParams&) const = default;
};

struct TWAVPackEncodeParams {
    std::string WAVPackLocation;
    int Quality = 0; // 0 fast mode, 1 high quality
    std::string CustomString;
    std::string WVPackGainPath;
    bool UseWVPackGain = false;
    bool UseWVPackAlbumGain = false;
    bool UseWVPackTrackGain = false;
    bool VerboseWVPackGain = false;

    bool operator==(const TWAVPackEncodeParams&) const = default;
};

struct TSplitCUEItem {
    double StartOfs = 0;
    double EndOfs = 0;
    double Offset = 0;
    std::string Filename;
    std::string TempFilename;
    std::string ID3v2TagFilename;
    std::string ID3v1TagFilename;
};

// The conversion job: a value. Copying it copies every string it owns; FileList and
// SplitList point to lists owned elsewhere.
struct TEncodeParams {
    int ActiveBitrate = 0;
    TEncoderBitrateMode ActiveBitrateMode = tbmUndefined;
    bool CopyToCache = false;
    bool NoLogging = false;
    TMP3EncodeParams MP3EncodeParams;
    TMPCEncodeParams MPCEncodeParams;
    TOggEncodeParams OggEncodeParams;
    TFLACEncodeParams FLACEncodeParams;
    TWAVPackEncodeParams WAVPackEncodeParams;
    TWMAEncodeParams WMAEncodeParams;
    TAACEncodeParams AACEncodeParams;
    TAACEncodeParams MP4EncodeParams;
    TAACEncodeParams M4AEncodeParams;
    bool SplitMode = false;
    std::string SplitSourceFile;
    const std::vector<TSplitCUEItem>* SplitList = nullptr;
    std::string SplitLocalFolder;
    std::string JoinedFilename;
    bool JoinMode = false;
    int InsertSilenceBetweenTracks = 0;
    std::string CustomFolder; // ends with the path separator; empty: beside each source
    TEncoderMode EncoderMode = emUnknown;
    TToolFileList* FileList = nullptr;
    bool CDRipMode = false;
    bool EncodeToTempFolder = false;
    bool UseGUIDNames = false;
    int CDDriveID = 0;
    bool DeleteSourceFile = false;
    bool OverwriteExistingFiles = false;
    bool AppendNumberOnExistingFiles = false;
    // Each output is decoded and compared with what was fed to its encoder.
    bool VerifyOutputs = true;
    // Files converted at once, each by its own worker and encoder; 0: one per core.
    int Jobs = 1;
    // Outputs of sources found in a folder scan go into the same sub-folders below
    // CustomFolder as below the folder scanned (their entry's SourceRoot).
    bool KeepStructure = false;
    // The output's path below its folder made from the source's tags (see
    // NamePattern.h); empty: the source's own name.
    std::string NamePattern;
    // The loudness of each file is measured while it is encoded and written as
    // ReplayGain 2.0 tags (track and album); the format's gain tool then does not run.
    bool LoudnessGain = false;
};

// The processors this process may run on, within its CPU quota (at least one).
int CoreCount();
// The most files converted at once: four per core, and never more than 64.
int MaxJobs();
// How many workers a run of files uses: jobs (0: one per core), capped at MaxJobs and
// at the number of files, and at least one.
int EffectiveJobs(int jobs, std::size_t files);

// One failed file: the source as listed, and the short failure text.
struct TEncoderErrorItem {
    std::string Filename;
    std::string Error;
};
using TEncoderErrorList = std::vector<TEncoderErrorItem>;

// The ten words the settings descriptions are made of. They start in English and are
// replaced once at start-up from the active language (misc strings 56 to 65).
struct TEncoderWords {
    std::string VariableBitrate = "Variable bitrate";
    std::string ConstantBitrate = "Constant bitrate";
    std::string NormalizeTrack = "normalize volume (track)";
    std::string NormalizeAlbum = "normalize volume (album)";
    std::string FastMode = "Fast mode";
    std::string HighQuality = "High quality";
    std::string Channels = "channels";
    std::string Quality = "quality";
    std::string Compression = "Compression";
    std::string NormalizeVolume = "normalize volume";
};

// The number of the misc string that replaces the first word; the rest follow in order.
inline constexpr int kFirstEncoderWordMiscString = 56;

const TEncoderWords& EncoderWords();
// Call at start-up, before any conversion thread exists.
void SetEncoderWords(const TEncoderWords& words);
// Takes misc strings 56 to 65 from miscString(number); an empty text keeps the word.
template <class MiscStringFn> void LoadEncoderWords(MiscStringFn&& miscString) {
    TEncoderWords w = EncoderWords();
    std::string* slots[] = {&w.VariableBitrate, &w.ConstantBitrate, &w.NormalizeTrack,
                            &w.NormalizeAlbum,  &w.FastMode,        &w.HighQuality,
                            &w.Channels,        &w.Quality,         &w.Compression,
                            &w.NormalizeVolume};
    int number = kFirstEncoderWordMiscString;
    for (std::string* slot : slots) {
        std::string text = miscString(number++);
        if (!text.empty()) *slot = std::move(text);
    }
    SetEncoderWords(w);
}

// The external programs a job names, one per Location/Path field.
enum class TEncoderTool : std::uint8_t {
    None,
    Lame,
    MP3Gain,
    MPCEnc,
    WavPack,
    WVGain,
    OggEnc,
    VorbisGain,
    Flac,
    MetaFlac,
    Faac
};

// Who writes an output: an external encoder fed WAV on its standard input, or the
// program itself.
enum class TEncoderKind : std::uint8_t { Tool, WaveWriter, WMAWriter };

// The container types of the tag library (audiofile/AudioFile.h).
enum TQFDAudioFileFileTypes : std::uint8_t;

// What a format's encoder runs with, taken from the job's record for the format.
struct TEncoderSetup {
    std::string Exe;
    std::string Custom;   // the user's own arguments; empty: Switches
    std::string Switches; // the designed quality or mode switches
};

// An encoder's command after its switches: Display is the designed text with
// {exe}, {sw} and {out} (quoted) in it; Args are the words after the switches,
// "{out}" standing for the output's name.
struct TCommandLayout {
    const char* Display = nullptr;
    std::array<const char*, 5> Args{};
};

// The gain tool of a format as the job chose it.
struct TGainChoice {
    bool Use = false;
    bool Track = false;
    bool Show = false;
    std::string Exe;
};

// The gain tool's fixed part: the designed switches for the display, the Linux
// tools' own spellings for the argv, and the extension album mode looks for.
struct TGainTool {
    TEncoderTool Tool = TEncoderTool::None; // None: the format has no gain tool
    const char* DisplayTrack = "";
    const char* DisplayAlbum = "";
    const char* Ext = "";
    std::array<const char*, 2> TrackArgs{};
    std::array<const char*, 2> AlbumArgs{};
};

struct TEncoderSettings;

// A format option of the command line and what it takes: a whole number from Low to
// High, or one of Choices (a "gain" option's "loudness" asks for the loudness step).
// Its value lands in the settings through SetNumber (the number, or the index of
// the choice) or SetText; the options are taken in the row's order.
struct TFormatOption {
    const char* Name = nullptr;
    int Low = 0;
    int High = 0;
    const char* const* Choices = nullptr;
    int ChoiceCount = 0;
    bool NumbersToo = false; // a choice may also be given by its number
    void (*SetNumber)(TEncoderSettings& s, int value) = nullptr;
    void (*SetText)(TEncoderSettings& s, const std::string& value) = nullptr;
    // The rate mode: the "mode" option's flag (cbr when set); an option that only
    // a constant (+1) or a variable (-1) rate takes.
    bool& (*ConstantRate)(TEncoderSettings& s) = nullptr;
    int NeedsRate = 0;
};

// One output format: everything the program does differently for it. The rows are
// in engine/EncodeParams.cpp; what a row leaves out is the default here.
struct TEncoderFormat {
    TEncoderMode Mode = emUnknown;
    const char* Name = "";                   // as the format list shows it
    int ListIndex = -1;                      // position in the alphabetical format list
    const char* Extension = "";              // with the dot
    const char* Caption = "";                // the name the summary shows
    const char* LogTag = "";                 // "ToMP3", ...
    std::array<const char*, 2> ShortNames{}; // the command line's other names for it
    // The settings text the main window shows, and the estimated kbit/s, from the
    // job's record for the format.
    std::string (*Describe)(const TEncodeParams& job) = nullptr;
    int (*Bitrate)(const TEncodeParams& job) = nullptr;
    TEncoderKind Encoder = TEncoderKind::Tool;
    TEncoderTool Tool = TEncoderTool::None; // the encoder, for TEncoderKind::Tool
    TEncoderSetup (*Setup)(const TEncodeParams& job) = nullptr; // for TEncoderKind::Tool
    TCommandLayout Layout{};                                    // with the designed switches
    TCommandLayout CustomLayout{};                              // with the user's own arguments
    // What the encoder takes: at most MaxChannels (0: any), and a rate of Rates
    // (all zero: any) or else the first of FallbackRates at or above the source's.
    std::uint32_t MaxChannels = 0;
    std::array<std::uint32_t, 4> Rates{};
    std::array<std::uint32_t, 2> FallbackRates{};
    TGainTool Gain{};                                          // Tool None: no gain tool
    TGainChoice (*GainOf)(const TEncodeParams& job) = nullptr; // with a gain tool
    bool Lossless = false;
    // How far the output's length may stray from what was fed, in sample frames (see
    // OutputVerifier.h).
    std::uint32_t LengthTolerance = 0;
    TQFDAudioFileFileTypes TagWriter{}; // the container whose writer tags the output
    bool HoldsReplayGain = true;
    bool HasSettings = true; // the format has a settings dialog
    std::array<TFormatOption, 6> Options{};
};
// The ten output formats in list order (AAC first, WMA last).
const std::array<TEncoderFormat, 10>& EncoderFormats();
// nullptr for emUnknown.
const TEncoderFormat* FindEncoderFormat(TEncoderMode mode);
// The format whose outputs have the extension (with the dot, any letter case); nullptr
// for none.
const TEncoderFormat* FindEncoderFormatByExtension(const std::string& extension);
// The format's command-line option of that name; nullptr when it takes none.
const TFormatOption* FindFormatOption(const TEncoderFormat& format, const std::string& name);
// emUnknown for an index outside 0 to 9.
TEncoderMode EncoderModeFromListIndex(int index);
// -1 for emUnknown.
int ListIndexOfEncoderMode(TEncoderMode mode);

struct TEncodingHelpers {
    // With the dot; empty for emUnknown.
    static std::string GetFileExtByType(TEncoderMode mode);
    // Estimated kbit/s of the format; 128 for emUnknown.
    static int GetActiveEncodingBitrate(TEncoderMode mode, const TMP3EncodeParams& mp3,
                                        const TAACEncodeParams& m4a, const TAACEncodeParams& mp4,
                                        const TAACEncodeParams& aac, const TWMAEncodeParams& wma,
                                        const TMPCEncodeParams& mpc, const TOggEncodeParams& ogg);
    static int GetActiveEncodingBitrate(const TEncodeParams& job);
};

int EstimatedBitrate(const TMP3EncodeParams& p);
int EstimatedBitrate(const TMPCEncodeParams& p);
int EstimatedBitrate(const TOggEncodeParams& p);
int EstimatedBitrate(const TWMAEncodeParams& p);
int EstimatedBitrate(const TAACEncodeParams& p);

// The settings text the main window shows under the format list.
std::string Description(const TMP3EncodeParams& p);
std::string Description(const TFLACEncodeParams& p);
std::string Description(const TOggEncodeParams& p);
std::string Description(const TMPCEncodeParams& p);
std::string Description(const TWAVPackEncodeParams& p);
std::string Description(const TWMAEncodeParams& p);
std::string Description(const TAACEncodeParams& p);
// "Wave" for Wave, else the Description of the job's record for that format.
std::string Description(const TEncodeParams& job, TEncoderMode mode);

// "5.1 channels", "7.1 channels" or "2 channels".
std::string ChannelsText(const TWMAEncodeParams& p);

// Encoder argument texts.
std::string LAMEArguments(const TMP3EncodeParams& p);
std::string ProfileSwitch(const TMPCEncodeParams& p);  // ends with " - "
std::string ModeSwitch(const TWAVPackEncodeParams& p); // ends with " - "
int QualityValue(const TAACEncodeParams& p);
std::string QualityArgument(const TAACEncodeParams& p);

} // namespace zelvic
