#pragma once

// What the main window does around a run that needs no window: the files of the run,
// the plan's left-out files with their reasons, the list it keeps after the run, and
// the clean-up afterwards.

#include "engine/ConversionPlan.h"
#include "engine/EncodeParams.h"
#include "engine/ToolFileList.h"

#include <functional>
#include <string>
#include <vector>

namespace zelvic {

// A file left out of a run, and why (in the user's words).
struct TPreConvertItem {
    std::string Filename;
    std::string Reason;
};

// The list of a run from the paths of the rows: each path once, in order, with the
// database id -1.
void BuildToolFileList(const std::vector<std::string>& paths, TToolFileList& list);

// The entries the plan leaves out, each with reasonText(decision).
std::vector<TPreConvertItem>
PlanSkippedItems(const std::vector<TPlannedFile>& plan,
                 const std::function<std::string(TPlanDecision)>& reasonText);

// The list the main window keeps after a run, from the run's result: per entry,
// OldFilename is the source and Filename the final output, with CopyOriginalContents,
// Exists, Modified and DatabaseID copied and no cache name.
void RebuildFileListFromResult(const TToolFileList& result, TToolFileList& out);

// Deletes the source of every entry of a rebuilt list that was converted, whose output
// exists and is another file than the source. Only a run whose outputs were verified
// deletes anything: an output that was never decoded may be short. A source that
// cannot be deleted stays (and is logged, and listed in kept when given, with why).
// Returns the sources deleted.
std::vector<std::string> DeleteConvertedSources(const TToolFileList& rebuilt, bool outputsVerified,
                                                TEncoderErrorList* kept = nullptr);

// The highest level of folder that does not exist yet; empty when it exists. Taken
// before a run creates its output folder, for RemoveEmptyFoldersUpTo.
std::string FirstMissingLevel(const std::string& folder);
// A run that kept nothing leaves none of the folders it made: folder and its parents up
// to top (as FirstMissingLevel gave it) are removed while they are empty.
void RemoveEmptyFoldersUpTo(const std::string& folder, const std::string& top);

// Deletes the files in tempFolder (not below it) whose names start with "prop_" or
// "te_": the file properties and the tag parts leave them. Failures are logged.
void DeleteTemporaryPropertyFiles(const std::string& tempFolder);

} // namespace zelvic
