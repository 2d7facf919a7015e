#pragma once

#include "engine/EncodeParams.h"
#include "engine/OutputNaming.h"

#include <string>

namespace zelvic {

class TACRegistryUnit;
class TToolFileList;

// The encoder settings and output choices the user keeps in the settings store; the
// main window and the command line start from them.
struct TEncoderSettings {
    TMP3EncodeParams MP3;
    TMPCEncodeParams MPC;
    TOggEncodeParams Ogg;
    TFLACEncodeParams FLAC;
    TWAVPackEncodeParams WAVPack;
    TWMAEncodeParams WMA;
    TAACEncodeParams AAC;
    TAACEncodeParams MP4;
    TAACEncodeParams M4A;
    TEncoderMode ActiveMode = emToMP3;
    std::string SaveToFolder;
    bool OutputToSameFolder = false;
    TConflictPolicy Conflict = cpSkip;
    std::string AddFolderFormats;
};

// Integer settings are read with the default -1 as the main window does; a stored
// format outside the list selects MP3; the album flags are the track flags' opposite.
TEncoderSettings LoadEncoderSettings(const TACRegistryUnit& reg);
// Writes the same keys back (the conflict policy and the folder-scan masks are the
// options dialog's and the folder dialog's, and are not written).
void SaveEncoderSettings(const TEncoderSettings& s, TACRegistryUnit& reg);

// The settings text of the format as the main window shows it ("Wave" for Wave).
std::string Description(const TEncoderSettings& s, TEncoderMode mode);

// The job for a run, as the main window builds it: everything zero but the output
// folder (with a trailing separator; empty: beside each source), the file list, the
// format, the conflict fields and the nine settings records, with LamePreset made
// from the MP3 settings, CustomLameParams emptied, every executable resolved
// (encoders folder first, then searchPath) and VerboseVorbisGain off.
TEncodeParams BuildEncodeParams(const TEncoderSettings& s, TEncoderMode mode,
                                const std::string& outputFolder, TConflictPolicy policy,
                                TToolFileList* list, const std::string& encodersFolder,
                                const std::string& searchPath);

// The run's choices from the options dialog: verification, loudness tags, files at
// once, folder structure and the name pattern (blanks at its ends trimmed, not
// checked). The command line's switches go over them.
void ApplyRunSettings(const TACRegistryUnit& reg, TEncodeParams& job);

} // namespace zelvic
