#pragma once

#include "engine/EncodeParams.h"
#include "engine/RunLog.h"

#include <array>
#include <string>
#include <vector>

namespace zelvic {

class TToolFileList;

struct TEncoderToolInfo {
    TEncoderTool Tool;
    const char* FileName; // the executable's name on this platform
    const char* Package;  // the Debian package that provides it; empty: built with the program
};
const std::array<TEncoderToolInfo, 10>& EncoderTools();
const TEncoderToolInfo& EncoderToolInfo(TEncoderTool tool);

// The executable's full path: the encoders folder first, then each folder of
// searchPath (colon-separated, as PATH). When it is found nowhere, the path it would
// have in the encoders folder, so that starting it fails with a clear name.
std::string ResolveEncoderExecutable(const std::string& fileName, const std::string& encodersFolder,
                                     const std::string& searchPath);
// The same with the process's PATH.
std::string ResolveEncoderExecutable(const std::string& fileName,
                                     const std::string& encodersFolder);
// Whether path names an executable regular file.
bool IsExecutableFile(const std::string& path);

// Sets every executable and gain tool path of the job.
void SetEncoderPaths(TEncodeParams& job, const std::string& encodersFolder,
                     const std::string& searchPath);

// One command: the designed text for logs and display, and the argument vector that
// really runs, built from the same pieces.
struct TEncoderCommand {
    std::string Display;
    // Empty when the program writes the output itself (Wave, WMA), for emUnknown, and
    // when Error is set.
    std::vector<std::string> Argv;
    // Why the command cannot be built (custom arguments that do not split).
    std::string Error;
    bool Ok() const { return Error.empty(); }
};

// The designed command line for writing outputFile in the job's format: the output
// name itself for Wave and WMA, empty for emUnknown. Logs "GetEncoderString: " with
// the name and then the format's tag to log.
std::string GetEncoderString(const TEncodeParams& job, const std::string& outputFile,
                             const TRunLogSink& log = {});
// The display string and the argv. The encoder reads WAV on stdin; outputFile is one
// argument whatever it holds.
TEncoderCommand BuildEncoderCommand(const TEncodeParams& job, const std::string& outputFile);

// The custom arguments the job's format would use (for MP3 the LAME arguments).
std::string ActiveCustomArguments(const TEncodeParams& job);
// Empty when the job's custom arguments split into words, else why not.
std::string CheckCustomArguments(const TEncodeParams& job);

// The gain step after the last file.
struct TGainStep {
    bool Runs = false;
    bool IsTrackGain = false;
    bool ShowWindow = false;
    // Track mode: one per file-list entry, in order, on its OldFilename. Album mode:
    // one, over the work folder's files of the format's extension (none when the
    // folder holds no such file).
    std::vector<TEncoderCommand> Commands;
};
// The gain tool the job runs after the last file; empty when none runs.
std::string GainToolPath(const TEncodeParams& job);
// Album mode lists the work folder (the folder of the first entry's OldFilename) now.
TGainStep BuildGainStep(const TEncodeParams& job, const TToolFileList& list);

} // namespace zelvic
