#pragma once

#include "engine/EncodeParams.h"
#include "engine/EncodeThread.h"

#include <functional>
#include <string>

namespace zelvic::cli {

// What a run reports besides its messages and exit status.
struct TRunReporting {
    TFileDoneHook FileDone;   // each file as it ends (on the worker thread)
    bool QuietStdout = false; // nothing on stdout: no progress line, totals or deletions
    bool Verbose = false;     // a line for each file converted: "SOURCE -> OUTPUT"
    // A cancel discards the files already converted too (by default they are kept).
    bool CancelDiscards = false;
    // Each warning of the run as a whole (after its stderr line), such as a source
    // that could not be deleted.
    std::function<void(const std::string&)> Warning;
};

// Runs the job (its FileList holds the files to convert) and waits for it: a progress
// line while stdout is a terminal, Ctrl+C cancels the run cleanly (keeping the files
// already converted unless told otherwise), the errors are printed at the end, one
// line for each file that failed, and the last line says where the outputs went
// (unless QuietStdout). Returns the exit status: 0
// when every file converted, 128 + the signal when a signal cancelled the run (130 for
// Ctrl+C, 143 for a polite kill), 1 otherwise.
int RunConversion(const TEncodeParams& job, const TEncodeFolders& folders,
                  const TRunReporting& reporting = {});

} // namespace zelvic::cli
