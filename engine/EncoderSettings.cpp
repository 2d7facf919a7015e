/*
 * Carries the encoder settings between the settings store and their record, and builds the
 * parameters of a run from them. Loading and saving walk the same two key tables, and the function
 * passed in decides the direction. BuildEncodeParams makes a job from the loaded settings, while
 * ApplyRunSettings writes five more fields into an existing job straight from the store.
 */
#include "engine/EncoderSettings.h"

#include "app/RegistryUnit.h"
#include "app/SettingKeys.h"
#include "app/TextUtil.h"
#include "engine/EncoderCommand.h"

namespace zelvic {

namespace {

// Each key bound to its field once, so that loading and saving cannot drift apart.
template <class F> void ForEachIntKey(TEncoderSettings& s, F&& f) {
    // The callback gets the field by reference, so loading can write to it and saving can read it.
    // The strings are the names in the store: changing one would lose the value a user has saved
    // under it.
    f("MP3_CBRPreset", s.MP3.CBRPreset);
    f("MP3_VBRPreset", s.MP3.VBRPreset);
    f("FLAC_Compression", s.FLAC.FLACCompression);
    f("MPC_Quality", s.MPC.Quality);
    f("OGG_Quality", s.Ogg.OggQuality);
    f("WAVPACK_Quality", s.WAVPack.Quality);
    f("WMA_Frequency", s.WMA.Frequency);
    f("WMA_Channels", s.WMA.Channels);
    f("WMA_CBRBitrate", s.WMA.CBRBitrate);
    f("WMA_VBRBitrate", s.WMA.VBRBitrate);
    f("AAC_VBRQuality", s.AAC.VBRQuality);
    f("MP4_VBRQuality", s.MP4.VBRQuality);
    f("M4A_VBRQuality", s.M4A.VBRQuality);
}

// The album gain flags have no keys here; LoadEncoderSettings derives them from the track flags.
template <class F> void ForEachBoolKey(TEncoderSettings& s, F&& f) {
    f("OutputToSameFolder", s.OutputToSameFolder);
    f("MP3_EncodeInCBR", s.MP3.EncodeInCBR);
    f("MP3_UseMP3Gain", s.MP3.UseMP3Gain);
    f("MP3_UseTrackGain", s.MP3.UseMP3TrackGain);
    f("MP3_VerboseGain", s.MP3.VerboseMP3Gain);
    f("FLAC_UseFLACGain", s.FLAC.UseFLACGain);
    f("FLAC_VerboseGain", s.FLAC.VerboseFLACGain);
    f("OGG_UseVorbisGain", s.Ogg.UseVorbisGain);
    f("OGG_UseTrackGain", s.Ogg.UseVorbisTrackGain);
    f("OGG_VerboseGain", s.Ogg.VerboseVorbisGain);
    f("WAVPACK_UseVolumeGain", s.WAVPack.UseWVPackGain);
    f("WAVPACK_UseTrackGain", s.WAVPack.UseWVPackTrackGain);
    f("WAVPACK_VerboseGain", s.WAVPack.VerboseWVPackGain);
    f("WMA_EncodeInCBR", s.WMA.IsCBR);
}

} // namespace

TEncoderSettings LoadEncoderSettings(const TACRegistryUnit& reg) {
    TEncoderSettings s;
    // The read replaces the record's own initial value in any case, so a missing key leaves -1 and
    // not the default of the field.
    ForEachIntKey(s, [&](const char* key, int& v) { v = reg.GetInteger(key, -1); });
    ForEachBoolKey(s, [&](const char* key, bool& v) { v = reg.GetBoolean(key); });
    // Exactly one of the two modes is set after loading: with MP3_UseTrackGain off, the album flag
    // is on.
    s.MP3.UseMP3AlbumGain = !s.MP3.UseMP3TrackGain;
    s.Ogg.UseVorbisAlbumGain = !s.Ogg.UseVorbisTrackGain;
    s.WAVPack.UseWVPackAlbumGain = !s.WAVPack.UseWVPackTrackGain;
    s.ActiveMode = EncoderModeFromListIndex(reg.GetInteger(setting::kActiveEncoderType, -1));
    if (s.ActiveMode == emUnknown) s.ActiveMode = emToMP3;
    s.SaveToFolder = reg.GetString(setting::kSaveToFolder);
    s.Conflict = ConflictPolicyFromSetting(reg.GetInteger(setting::kConflictingFilename, 1));
    s.AddFolderFormats = reg.GetString(setting::kAddFolderFormats);
    return s;
}

void SaveEncoderSettings(const TEncoderSettings& settings, TACRegistryUnit& reg) {
    // The key tables take a record they may write to, so saving works on a copy of the constant
    // one.
    TEncoderSettings s = settings;
    ForEachIntKey(s, [&](const char* key, int& v) { reg.SetInteger(key, v); });
    ForEachBoolKey(s, [&](const char* key, bool& v) { reg.SetBoolean(key, v); });
    reg.SetInteger(setting::kActiveEncoderType, ListIndexOfEncoderMode(s.ActiveMode));
    reg.SetString(setting::kSaveToFolder, s.SaveToFolder);
}

namespace {

void CopyRecords(const TEncoderSettings& s, TEncodeParams& j) {
    j.MP3EncodeParams = s.MP3;
    j.MPCEncodeParams = s.MPC;
    j.OggEncodeParams = s.Ogg;
    j.FLACEncodeParams = s.FLAC;
    j.WAVPackEncodeParams = s.WAVPack;
    j.WMAEncodeParams = s.WMA;
    j.AACEncodeParams = s.AAC;
    j.MP4EncodeParams = s.MP4;
    j.M4AEncodeParams = s.M4A;
}

} // namespace

std::string Description(const TEncoderSettings& s, TEncoderMode mode) {
    // A temporary job with just the nine records filled in is enough for the text; no path is
    // resolved for it.
    TEncodeParams j;
    CopyRecords(s, j);
    return Description(j, mode);
}

TEncodeParams BuildEncodeParams(const TEncoderSettings& s, TEncoderMode mode,
                                const std::string& outputFolder, TConflictPolicy policy,
                                TToolFileList* list, const std::string& encodersFolder,
                                const std::string& searchPath) {
    TEncodeParams j;
    j.CustomFolder = IncludeTrailingSeparator(outputFolder);
    // The job stores the bare pointer and does not own the list, which must outlive it.
    j.FileList = list;
    j.EncoderMode = mode;
    ApplyConflictPolicy(j, policy);
    // This replaces whole records, so it has to come before the lines below: run later, it would
    // undo LamePreset, the emptied custom arguments, the gain flag and the resolved executables.
    CopyRecords(s, j);
    j.MP3EncodeParams.LamePreset = LAMEArguments(s.MP3);
    j.MP3EncodeParams.CustomLameParams.clear();
    j.OggEncodeParams.VerboseVorbisGain = false;
    SetEncoderPaths(j, encodersFolder, searchPath);
    return j;
}

void ApplyRunSettings(const TACRegistryUnit& reg, TEncodeParams& job) {
    job.VerifyOutputs = reg.GetBoolean(setting::kVerifyOutputs);
    job.LoudnessGain = reg.GetBoolean(setting::kLoudnessGain);
    job.Jobs = reg.GetInteger(setting::kJobs, 0);
    job.KeepStructure = reg.GetBoolean(setting::kKeepFolderStructure);
    // A pattern made of blanks alone ends up empty.
    job.NamePattern = TrimBlanks(reg.GetString(setting::kOutputNamePattern));
}

} // namespace zelvic
