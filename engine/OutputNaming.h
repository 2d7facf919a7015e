#pragma once

#include "base/FileIO.h"
#include "engine/EncodeParams.h"
#include "engine/RunLog.h"

#include <functional>
#include <string>
#include <vector>

namespace zelvic {

class TToolFileList;

// What happens when an output's final name exists (setting ConflictingFilename).
enum TConflictPolicy : std::uint8_t {
    cpOverwrite = 0,    // the existing file is replaced
    cpSkip = 1,         // the source is not converted (decided before the run)
    cpAppendNumber = 2, // the output gets "stem (n).ext"
};
// 0, 1 and 2 map to their policies; any other stored value is the default, skip.
TConflictPolicy ConflictPolicyFromSetting(int value);
// Sets the job's OverwriteExistingFiles and AppendNumberOnExistingFiles.
void ApplyConflictPolicy(TEncodeParams& job, TConflictPolicy policy);

// Adds the path separator when folder does not end with one; "" stays "".
std::string IncludeTrailingSeparator(const std::string& folder);

// The final output name of source: beside it with the format's extension when
// customFolder is empty, else customFolder + the source's name without its extension
// + the format's extension.
std::string GetFinalFilename(const std::string& source, const std::string& customFolder,
                             TEncoderMode mode);

struct TFileListItemEx;

// The final output name of entry under job before any conflict is looked at: the
// output folder (empty: the source's own folder), then with KeepStructure the folders
// between the entry's SourceRoot and the source, then the name from the job's
// NamePattern (read from the source's tags) or else the source's own name, with the
// format's extension. The job's NamePattern must have passed NamePatternProblem.
std::string PlannedOutputName(const TFileListItemEx& entry, const TEncodeParams& job);

// The characters some file system refuses in a name.
inline constexpr char kRefusedNameChars[] = "\\/:*?\"<>|";
// text with each of kRefusedNameChars replaced by replacement.
std::string ReplaceIllegalChars(const std::string& text, const std::string& replacement);

// A name in folder that does not exist yet: prefix + name with its extension changed to
// ext, then "Copy of " + name, then "Copy (1) of " + name, "Copy (2) of "...
std::string GetUniqueFilename(const std::string& folder, const std::string& name,
                              const std::string& prefix, const std::string& ext);
// A name in folder that does not exist yet: prefix + name with its extension changed to
// ext, then prefix + "stem (1)" + ext, "stem (2)" + ext... where stem is name without
// its last ext.size() characters.
std::string GetUniqueFilenameAppendNumber(const std::string& folder, const std::string& name,
                                          const std::string& prefix, const std::string& ext);
// The same, with taken(path) deciding which names are in use (a plan that has not
// written its files yet counts the names it has handed out). nextNumber, when given,
// is where the numbers start (those below it are known to be taken) and is set past
// the number chosen, so that numbering many sources of one name tries each number once.
std::string GetUniqueFilenameAppendNumber(const std::string& folder, const std::string& name,
                                          const std::string& prefix, const std::string& ext,
                                          const std::function<bool(const std::string&)>& taken,
                                          long* nextNumber = nullptr);
// Whether anything (a file, a folder, even a dangling link) holds the name.
bool NameTaken(const std::string& path);

// A run's work folder: the temporary folder + a new GUID text + the separator.
std::string NewWorkFolderName(const std::string& tempFolder);
// A temporary output in the work folder: a new GUID text with the format's extension
// (GetUniqueFilename's choice in the unlikely case that it exists).
std::string NewTemporaryOutputName(const std::string& workFolder, TEncoderMode mode);

// Moves source to target, which must not exist (fails otherwise) unless replace is set,
// in which case an existing target is replaced in one step. Across file systems the
// data is copied to a temporary file beside the target, flushed to disk, put in
// place, and only then is the source deleted. On failure the source stays and no
// partial target is left; error (if given) says why.
TFileStatus MoveFileSafely(const std::string& source, const std::string& target, bool replace);

// Copies the bytes of source into target, a new file (an existing name is refused),
// the cheapest way the file systems offer (CopyWholeFile); on failure no partial
// target is left. used (if given) tells the way.
TFileStatus CopyToNewFile(const std::string& source, const std::string& target,
                          TCopyWay* used = nullptr);

// Deletes folder and everything below it (links are removed, never followed); a work
// folder's mark goes last. Each failure is logged; false when anything stayed. Does
// nothing for an empty name.
bool DeleteFolder(const std::string& folder);

// A converted output that did not reach its final name.
struct TMoveFailure {
    std::size_t Index;     // of the entry
    std::string FinalName; // where it was to go
    std::string Reason;    // why not, for the user ("no space left on device")
};

// Moves every converted entry's temporary output (OldFilename) to its final name (the
// entry's FinalName when the plan chose one, else GetFinalFilename) by the job's
// conflict fields, creating the folders the name needs (and removing those it created
// when the move fails), records the final name in OldFilename, logs each step to the program
// log and to runLog, and finally deletes workFolder. Whatever the policy, a move never
// replaces a source of the run, an output it has moved already or a name planned for
// another entry: numbering picks the next free name, else the move is refused.
// Returns the converted entries whose output did not arrive.
std::vector<TMoveFailure> RenameEncodedFiles(TToolFileList& list, const TEncodeParams& job,
                                             const std::string& workFolder,
                                             const TRunLogSink& runLog = {});

// One entry left out by the skip pre-pass.
struct TSkippedOutput {
    std::string Source;
    std::string FinalName; // the output name that exists already
};
// The skip policy's pre-pass: marks Skipped on every entry whose final name exists and
// returns them. customFolder is as in GetFinalFilename. The caller then rebuilds the
// list with CopyFromWithSkipCheck.
std::vector<TSkippedOutput>
MarkExistingOutputsSkipped(TToolFileList& list, const std::string& customFolder, TEncoderMode mode);

} // namespace zelvic
