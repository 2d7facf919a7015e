/*
 * Works out the name an output gets and brings finished outputs from the work folder to those
 * names. PlannedOutputName and GetFinalFilename build a name from the source and the job; the
 * GetUniqueFilename functions look for a free one. RenameEncodedFiles first collects what the run
 * owns, then settles each converted entry's name, creates its folders and hands the file to
 * MoveFileSafely. A free name is only looked up, not reserved, so the move itself must still
 * refuse a target that turned up since. The work folder is deleted after the last move.
 */
#include "engine/OutputNaming.h"

#include "app/ACGlobal.h"
#include "app/Logger.h"
#include "engine/FileIdentity.h"
#include "engine/NamePattern.h"
#include "engine/ToolFileList.h"
#include "engine/WorkFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zelvic {

namespace fs = std::filesystem;

namespace {

void ProgramLog(const std::string& line) {
    Log(line);
}

// Only the last extension goes: "live.2019.flac" with ".mp3" gives "live.2019.mp3". A name that
// merely starts with a dot has no extension, so ext is added to it.
std::string WithExtension(const std::string& name, const std::string& ext) {
    return fs::path(name).replace_extension(ext).string();
}

// On this platform only the separator (and NUL) cannot be part of a file name; a
// name that exists here keeps its other characters.
std::string ReplaceSeparators(std::string name) {
    for (auto& c : name)
        if (c == '/' || c == '\0') c = '_';
    return name;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Creates the missing folders of path's parent, listing in created those it made
// (outermost first).
TFileStatus CreateParentFolders(const std::string& path, std::vector<std::string>& created) {
    // Walks up from the parent to the first folder that exists, so the innermost comes first. With
    // only /m there, "/m/a/b/x.mp3" collects /m/a/b and then /m/a. A relative path ends the walk
    // when its parent becomes empty.
    std::vector<fs::path> missing;
    for (fs::path p = fs::path(path).parent_path(); !p.empty() && !NameTaken(p.string());
         p = p.parent_path()) {
        missing.push_back(p);
        // The root is its own parent; without this the walk would not end there.
        if (p == p.parent_path()) break;
    }
    // Outermost first, as mkdir makes one level at a time. EEXIST is no failure, since another
    // process may have made the folder since the look. On a real failure created keeps what was
    // added so far, for RemoveCreatedFolders to undo.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST)
            return FileFailure("Cannot create the folder", it->string(), errno);
        created.push_back(it->string());
    }
    return {};
}

// Removes the folders a failed move created, innermost first, as long as they are empty.
void RemoveCreatedFolders(std::vector<std::string>& created) {
    // rmdir refuses a folder that is not empty, so files others put there stay. The first refusal
    // ends the loop, because the folders further out contain this one and cannot be empty either.
    for (auto it = created.rbegin(); it != created.rend(); ++it)
        if (::rmdir(it->c_str()) != 0) break;
    created.clear();
}

} // namespace

std::string PlannedOutputName(const TFileListItemEx& entry, const TEncodeParams& job) {
    // Without a pattern or a mirrored structure this is the plain name, and the tags are not read.
    if (job.NamePattern.empty() && !job.KeepStructure)
        return GetFinalFilename(entry.Filename, job.CustomFolder, job.EncoderMode);
    const fs::path source(entry.Filename);
    std::string folder =
        job.CustomFolder.empty() ? source.parent_path().string() : job.CustomFolder;
    // Mirroring needs an output folder and a known root. With root /music and output folder /out,
    // /music/Rock/A/x.flac goes to /out/Rock/A. The comparison is purely textual: links are not
    // resolved, and a source outside the root stays directly in the output folder.
    if (job.KeepStructure && !job.CustomFolder.empty() && !entry.SourceRoot.empty()) {
        const fs::path below = source.parent_path().lexically_normal().lexically_relative(
            fs::path(entry.SourceRoot).lexically_normal());
        // Only a folder really below the root is mirrored.
        if (!below.empty() && below != "." && *below.begin() != "..")
            folder = IncludeTrailingSeparator(folder) + below.string();
    }
    const std::string name =
        job.NamePattern.empty()
            ? source.stem().string()
            : ExpandNamePattern(job.NamePattern, ReadNameFields(entry.Filename));
    // The extension is appended, not replaced: a name from a pattern has none of its own, and
    // replacing would cut a title such as "Mr. Blue" down to "Mr".
    return IncludeTrailingSeparator(folder) + name +
           TEncodingHelpers::GetFileExtByType(job.EncoderMode);
}

// lstat looks at a link itself, which is why a dangling one counts as taken. Any failure of the
// call, not just a missing name, reads as free.
bool NameTaken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Only makes up the name; no folder is created here.
std::string NewWorkFolderName(const std::string& tempFolder) {
    return IncludeTrailingSeparator(tempFolder) + TACGlobal::GetNewGUID() + "/";
}

std::string NewTemporaryOutputName(const std::string& workFolder, TEncoderMode mode) {
    const std::string ext = TEncodingHelpers::GetFileExtByType(mode);
    const std::string name = TACGlobal::GetNewGUID() + ext;
    const std::string path = IncludeTrailingSeparator(workFolder) + name;
    return NameTaken(path) ? GetUniqueFilename(workFolder, name, "", ext) : path;
}

TConflictPolicy ConflictPolicyFromSetting(int value) {
    switch (value) {
    case 0:
        return cpOverwrite;
    case 2:
        return cpAppendNumber;
    default:
        return cpSkip;
    }
}

// The skip policy leaves both fields false. RenameEncodedFiles then neither replaces nor numbers,
// and an output whose name exists after all is refused by the move.
void ApplyConflictPolicy(TEncodeParams& job, TConflictPolicy policy) {
    job.OverwriteExistingFiles = policy == cpOverwrite;
    job.AppendNumberOnExistingFiles = policy == cpAppendNumber;
}

std::string IncludeTrailingSeparator(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + '/';
}

std::string GetFinalFilename(const std::string& source, const std::string& customFolder,
                             TEncoderMode mode) {
    const std::string ext = TEncodingHelpers::GetFileExtByType(mode);
    if (customFolder.empty()) return WithExtension(source, ext);
    return IncludeTrailingSeparator(customFolder) +
           WithExtension(fs::path(source).filename().string(), ext);
}

std::string ReplaceIllegalChars(const std::string& text, const std::string& replacement) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // strchr also finds the terminating NUL of the list, so a NUL in text would match; the
        // second test keeps it as it is.
        if (std::strchr(kRefusedNameChars, c) && c != '\0')
            out += replacement;
        else
            out += c;
    }
    return out;
}

std::string GetUniqueFilename(const std::string& folder, const std::string& name,
                              const std::string& prefix, const std::string& ext) {
    const std::string base = IncludeTrailingSeparator(folder) + prefix;
    // Separators in the name become "_" so that it cannot lead into another folder; folder and
    // prefix are used as given. For "song.flac" and ".mp3" the tries are "song.mp3", "Copy of
    // song.mp3", "Copy (1) of song.mp3".
    auto candidate = [&](const std::string& n) {
        return base + WithExtension(ReplaceSeparators(n), ext);
    };
    std::string result = candidate(name);
    if (!NameTaken(result)) return result;
    result = candidate("Copy of " + name);
    for (long n = 1; NameTaken(result); ++n)
        result = candidate("Copy (" + std::to_string(n) + ") of " + name);
    return result;
}

std::string GetUniqueFilenameAppendNumber(const std::string& folder, const std::string& name,
                                          const std::string& prefix, const std::string& ext) {
    return GetUniqueFilenameAppendNumber(folder, name, prefix, ext, NameTaken);
}

std::string GetUniqueFilenameAppendNumber(const std::string& folder, const std::string& name,
                                          const std::string& prefix, const std::string& ext,
                                          const std::function<bool(const std::string&)>& taken,
                                          long* nextNumber) {
    const std::string base = IncludeTrailingSeparator(folder) + prefix;
    std::string result = base + WithExtension(ReplaceSeparators(name), ext);
    // The name is expected to end with ext; otherwise its own extension goes.
    const std::string stem =
        ReplaceSeparators(EndsWith(name, ext) ? name.substr(0, name.size() - ext.size())
                                              : fs::path(name).replace_extension().string());
    // A null pointer or a value below 2 starts at 1. The name without a number is tried first even
    // when a later start is given.
    long n = nextNumber && *nextNumber > 1 ? *nextNumber : 1;
    // Ends only when taken says no. With "song.mp3" and "song (1).mp3" taken, "song (2).mp3" is
    // chosen and n is left at 3, the start for the next source of that name.
    while (taken(result))
        result = base + stem + " (" + std::to_string(n++) + ")" + ext;
    if (nextNumber) *nextNumber = n;
    return result;
}

TFileStatus CopyToNewFile(const std::string& source, const std::string& target, TCopyWay* used) {
    TFd in;
    if (auto s = OpenRegularFile(source, O_RDONLY, in); !s) return s;
    // O_EXCL makes the look and the creation one step and refuses a link too. The new file is
    // readable by its owner only.
    TFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) return FileFailure("Cannot create", target, errno);
    TFileStatus s = CopyWholeFile(in.get(), out.get(), target, TCopyWay::Reflink, used);
    // A write error may show only when the file is closed, so the close counts as part of the
    // copy.
    if (s && !out.Close()) s = FileFailure("Error writing", target, errno);
    // Reached only after this call created target itself, so an existing file of that name is
    // never deleted.
    if (!s) ::unlink(target.c_str());
    return s;
}

TFileStatus MoveFileSafely(const std::string& source, const std::string& target, bool replace) {
    const TReplaceMode mode = replace ? TReplaceMode::Overwrite : TReplaceMode::MustNotExist;
    // A rename that worked, or failed for any reason but EXDEV, is the final answer. Only two
    // different file systems lead to the copy below.
    if (TFileStatus s = RenameFile(source, target, mode); s.Errno != EXDEV) return s;
    // Across file systems: a flushed copy takes the target's place, and only
    // then does the source go.
    TFd in;
    if (auto s = OpenRegularFile(source, O_RDONLY, in); !s) return s;
    // Taken from the open descriptor, so the size belongs to the very file that is copied, even if
    // its name changes hands.
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) return FileFailure("Cannot read", source, errno);
    const TFileStatus s = ReplaceFile(
        target,
        [&](int fd) { return CopyToEnd(in.get(), fd, static_cast<uint64_t>(st.st_size), source); },
        {mode, &st});
    // The result is not looked at: the target is complete by now, so the move counts as done even
    // when the source cannot be deleted.
    if (s) ::unlink(source.c_str());
    return s;
}

namespace {

// Removes folder's content below it, never following a link out of it; the mark of a
// work folder goes last, so that a removal cut short leaves a folder a later run still
// recognises. Returns false when anything stayed (each failure logged).
bool RemoveTree(const fs::path& folder) {
    bool complete = true;
    auto failed = [&](const fs::path& what, const std::error_code& ec) {
        Log("Cannot delete \"" + what.string() + "\": " + ErrnoReason(ec.value()),
            TLogLevel::Warning);
        complete = false;
    };
    std::error_code ec;
    // Names are collected first and deleted afterwards, so the folder does not change while it is
    // being listed.
    std::vector<fs::path> files, folders;
    bool marked = false;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code tec;
        // symlink_status does not follow links: a link to a folder lands among the files and is
        // removed as a link, its target untouched.
        const auto type = it->symlink_status(tec).type();
        if (type == fs::file_type::directory)
            folders.push_back(it->path());
        else if (it->path().filename() == kWorkFolderMark)
            marked = true;
        else
            files.push_back(it->path());
    }
    // A folder that is already gone counts as deleted. After any other listing error, what was
    // collected is still removed, but the folder and its mark stay.
    if (ec && ec != std::errc::no_such_file_or_directory) failed(folder, ec);
    for (const auto& f : folders)
        if (!RemoveTree(f)) complete = false;
    // remove returns false without an error when the name no longer exists; only a real error
    // counts as a failure.
    for (const auto& f : files)
        if (!fs::remove(f, ec) && ec) failed(f, ec);
    if (complete && marked && !fs::remove(folder / kWorkFolderMark, ec) && ec)
        failed(folder / kWorkFolderMark, ec);
    if (complete && !fs::remove(folder, ec) && ec) failed(folder, ec);
    return complete;
}

} // namespace

bool DeleteFolder(const std::string& folder) {
    if (folder.empty()) return true;
    fs::path path(folder);
    // Names from NewWorkFolderName end with a separator, which leaves the path without a last
    // part; the parent is then the folder itself.
    if (!path.has_filename()) path = path.parent_path();
    return RemoveTree(path);
}

std::vector<TMoveFailure> RenameEncodedFiles(TToolFileList& list, const TEncodeParams& job,
                                             const std::string& workFolder,
                                             const TRunLogSink& runLog) {
    auto log = [&](const std::string& line, bool program) {
        if (runLog) runLog(line);
        if (program) ProgramLog(line);
    };
    // What a move must never replace, and the names the plan promised to each entry.
    std::set<TFileIdentity> sources;
    std::map<std::string, std::size_t> planned;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const auto& e = list.Item(i);
        if (const auto id = TFileIdentity::Of(e.Filename); id.Exists()) sources.insert(id);
        if (!e.FinalName.empty()) planned.emplace(ResolvedPath(e.FinalName), i);
    }
    std::set<TFileIdentity> moved;
    std::set<std::string> swept;
    std::vector<TMoveFailure> failures;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        auto& e = list.Item(i);
        std::string finalName =
            e.FinalName.empty() ? GetFinalFilename(e.Filename, job.CustomFolder, job.EncoderMode)
                                : e.FinalName;
        log((job.CustomFolder.empty() ? "DestFile(6): " : "DestFile(5): ") + finalName, false);
        log("SourceFile: " + e.OldFilename, false);
        // Entries that were not converted are only logged; their files still count as sources to
        // protect.
        if (!e.Modified) continue;
        // What a killed run's moves left half-copied in this folder goes first.
        if (const std::string folder = fs::path(finalName).parent_path().string();
            swept.insert(folder).second)
            RemoveAbandonedPartialFiles(folder.empty() ? "." : folder);
        if (e.OldFilename.empty() || !NameTaken(e.OldFilename)) {
            log("Unable to rename file: " + e.OldFilename, true);
            failures.push_back({i, finalName, ErrnoReason(ENOENT)});
            continue;
        }

        // Why the name belongs to this run: a source, an output moved already, or a name
        // planned for another entry; empty when it does not.
        auto ownedByRun = [&](const std::string& name) -> std::string {
            // Identities catch a file reached under another spelling; the planned names cover
            // outputs not written yet. An entry's own plan does not stand in its way.
            const auto id = TFileIdentity::Of(name);
            if (sources.count(id)) return "it would replace a source of this run";
            if (moved.count(id)) return "another file of this run has the same output name";
            const auto p = planned.find(ResolvedPath(name));
            if (p != planned.end() && p->second != i)
                return "another file of this run has the same output name";
            return {};
        };
        // Numbering must pass over both names on disk and names that are still only promised.
        auto taken = [&](const std::string& name) {
            return NameTaken(name) || !ownedByRun(name).empty();
        };
        auto renumber = [&] {
            const fs::path f(finalName);
            finalName = GetUniqueFilenameAppendNumber(
                f.parent_path().string(), f.filename().string(), "", f.extension().string(), taken);
        };

        bool replace = false;
        // Ownership comes before the policy: even with overwriting on, a name of this run is
        // numbered or refused, never replaced. Replacing is left to files from outside the run.
        std::string refusal = ownedByRun(finalName);
        if (!refusal.empty()) {
            if (job.AppendNumberOnExistingFiles) {
                renumber();
                refusal.clear();
            }
        } else if (NameTaken(finalName)) {
            if (job.OverwriteExistingFiles)
                replace = true; // in one step, so a failed move never costs the old file
            else if (job.AppendNumberOnExistingFiles)
                renumber();
        }
        TFileStatus moveStatus;
        std::vector<std::string> createdFolders;
        // Folders are created only once the name is settled, so a refused output leaves none
        // behind.
        if (refusal.empty()) moveStatus = CreateParentFolders(finalName, createdFolders);
        if (refusal.empty() && moveStatus)
            moveStatus = MoveFileSafely(e.OldFilename, finalName, replace);
        // A name taken between the look and the move: numbering looks again.
        for (int again = 0; refusal.empty() && moveStatus.Errno == EEXIST &&
                            job.AppendNumberOnExistingFiles && again < 100;
             ++again) {
            // Each round picks a name that is free at that moment and never replaces. After 100
            // rounds the last failure stands, so a folder that keeps changing cannot hold up the
            // run.
            renumber();
            moveStatus = MoveFileSafely(e.OldFilename, finalName, false);
        }
        if (refusal.empty() && moveStatus) {
            log("File renamed to: " + finalName, true);
            // From here on the entry points to the finished file. Its identity is taken after the
            // move, so that later entries with the same name are numbered or refused.
            e.OldFilename = finalName;
            moved.insert(TFileIdentity::Of(finalName));
        } else {
            RemoveCreatedFolders(createdFolders);
            log("Unable to rename file: " + e.OldFilename, true);
            // The program log gets the full error text, the returned failure only the cause. A
            // refusal takes the place of both, as no move was tried.
            ProgramLog("  " + (refusal.empty() ? moveStatus.Error : finalName + ": " + refusal));
            failures.push_back({i, finalName, refusal.empty() ? moveStatus.Cause : refusal});
        }
    }
    // Whatever still lies in the work folder goes as well, including temporary outputs that did
    // not reach their names.
    DeleteFolder(workFolder);
    return failures;
}

// Looks only at the disk, with names from GetFinalFilename; an entry's FinalName plays no part.
// Marks are set but not cleared, and the list keeps its length.
std::vector<TSkippedOutput> MarkExistingOutputsSkipped(TToolFileList& list,
                                                       const std::string& customFolder,
                                                       TEncoderMode mode) {
    std::vector<TSkippedOutput> skipped;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        auto& e = list.Item(i);
        const std::string finalName = GetFinalFilename(e.Filename, customFolder, mode);
        if (NameTaken(finalName)) {
            e.Skipped = true;
            skipped.push_back({e.Filename, finalName});
        }
    }
    return skipped;
}

} // namespace zelvic
