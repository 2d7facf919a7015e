#pragma once

// The conversion plan: which sources convert and under which final names, decided
// before the run by the conflict policy. The command line and the main window build
// their jobs through it, and the run moves each output to the name decided here.

#include "engine/EncodeParams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelvic {

class TToolFileList;

enum TPlanDecision : std::uint8_t {
    pdNewFile,           // the final name is free
    pdOverwrite,         // an existing file that is no source of the run is replaced
    pdNumber,            // the name is taken: the output gets "stem (n).ext"
    pdSkipExists,        // skip policy: a file of the final name exists
    pdSkipIsSource,      // the output would replace its own source
    pdSkipIsOtherSource, // the output would replace another source of this run
    pdSkipSameName,      // an earlier source of this run has the same output name
    pdSkipNameTooLong,   // the output's path is longer than the file system allows
};

// "new file", "overwrite: replaces the existing file", "skip: the output exists", ...
std::string PlanDecisionText(TPlanDecision decision);
// Why a skipped source is not converted ("the output exists"); empty for one that is.
std::string PlanSkipReason(TPlanDecision decision);

struct TPlannedFile {
    std::string Source;
    std::string FinalName;
    TPlanDecision Decision = pdNewFile;
    bool Converts() const { return Decision <= pdNumber; }
};

// Decides every entry of list by the job's output folder, format and conflict fields
// (neither field set: skip), in list order: sets each entry's FinalName, and Skipped on
// those that do not convert (the caller then copies the list with
// CopyFromWithSkipCheck). Names are compared by the files they name, however they are
// spelt. Whatever the policy, no output replaces a source of the run or the output of
// an earlier source: numbering gives it a free name, else the source is skipped.
std::vector<TPlannedFile> BuildConversionPlan(TToolFileList& list, const TEncodeParams& job);

// An input that cannot be converted, and why ("no such file or folder", "not a
// regular file", "permission denied", "not an audio file this program converts").
struct TInputProblem {
    std::size_t Index; // in inputs
    std::string Reason;
};

// Adds the sources named by inputs (absolute paths) to list: a file when audioMasks
// takes its type, a folder searched with all its subfolders for masks (mask lists as
// in TRecursiveScan). A folder scanned never yields the files of outputFolder (empty:
// none) when that lies below it; everyMatch takes every name of a folder that masks
// match (TRecursiveScan::SetTakeEveryMatch). Returns the inputs that cannot be used.
std::vector<TInputProblem> AddSources(const std::vector<std::string>& inputs,
                                      const std::string& masks, const std::string& audioMasks,
                                      const std::string& outputFolder, TToolFileList& list,
                                      bool everyMatch = false);

} // namespace zelvic
