/*
 * Does the work before and after a run: it fills the run's list, collects the files the plan
 * leaves out, and tidies up once the run is over. DeleteConvertedSources expects the list that
 * RebuildFileListFromResult makes, where OldFilename is the source and Filename the output.
 * Clean-up steps carry on or stop quietly on a failure, and failed file deletions are logged.
 */
#include "engine/ConversionStart.h"

#include "app/Logger.h"
#include "base/FileIO.h"
#include "engine/FileIdentity.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvic {

namespace fs = std::filesystem;

void BuildToolFileList(const std::vector<std::string>& paths, TToolFileList& list) {
    list.ClearList();
    for (const auto& p : paths)
        list.AddFile(p, -1, true);
}

std::vector<TPreConvertItem>
PlanSkippedItems(const std::vector<TPlannedFile>& plan,
                 const std::function<std::string(TPlanDecision)>& reasonText) {
    std::vector<TPreConvertItem> items;
    for (const auto& p : plan)
        if (!p.Converts()) items.push_back({p.Source, reasonText(p.Decision)});
    return items;
}

// out is emptied before result is read, so the two must not be the same list.
void RebuildFileListFromResult(const TToolFileList& result, TToolFileList& out) {
    out.ClearList();
    for (const auto& e : result.Items())
        out.AddFileEx(e.Filename, e.OldFilename, "", e.DatabaseID, e.Modified, e.Exists,
                      e.CopyOriginalContents);
}

std::vector<std::string> DeleteConvertedSources(const TToolFileList& rebuilt, bool outputsVerified,
                                                TEncoderErrorList* kept) {
    std::vector<std::string> deleted;
    if (!outputsVerified) {
        Log("Sources kept: the outputs of the run were not verified", TLogLevel::Warning);
        return deleted;
    }
    for (const auto& e : rebuilt.Items()) {
        const std::string& source = e.OldFilename;
        const std::string& output = e.Filename;
        if (!e.Modified || source.empty() || output.empty()) continue;
        // Compared as files, not as texts: a source reached under another spelling is
        // its own output and must stay.
        const TFileIdentity out = TFileIdentity::Of(output);
        // Without an output on disk the source may be the only copy left.
        if (!out.Exists() || out == TFileIdentity::Of(source)) continue;
        if (::unlink(source.c_str()) == 0) {
            deleted.push_back(source);
            continue;
        }
        // Read before Log, whose own calls may change errno.
        const std::string why = ErrnoReason(errno);
        Log("Source not deleted: " + source + ": " + why, TLogLevel::Warning);
        if (kept) kept->push_back({source, why});
    }
    return deleted;
}

void DeleteTemporaryPropertyFiles(const std::string& tempFolder) {
    if (tempFolder.empty()) return;
    std::error_code ec;
    for (fs::directory_iterator it(tempFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("prop_", 0) != 0 && name.rfind("te_", 0) != 0) continue;
        std::error_code tec;
        // is_directory follows links, so the second test lets a link to a folder be unlinked as a
        // link. Real folders stay.
        if (it->is_directory(tec) && !it->is_symlink(tec)) continue;
        if (::unlink(it->path().c_str()) != 0)
            Log("Temporary file not deleted: " + it->path().string() + ": " + ErrnoReason(errno),
                TLogLevel::Warning);
    }
}

std::string FirstMissingLevel(const std::string& folder) {
    std::error_code ec;
    fs::path missing;
    // For /out/a/b with only /out there, missing becomes /out/a/b, then /out/a, and the loop ends
    // at /out: the result is /out/a.
    for (fs::path p(folder); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing = p;
        if (!p.has_relative_path()) break;
    }
    return missing.string();
}

void RemoveEmptyFoldersUpTo(const std::string& folder, const std::string& top) {
    if (top.empty()) return;
    std::error_code ec;
    // Only lengths are compared, so folder must be top or lie below it. With top /out/a and folder
    // /out/a/b, b goes first, then a; /out is shorter and ends the loop.
    for (fs::path p(folder); p.string().size() >= top.size(); p = p.parent_path())
        if (!fs::is_empty(p, ec) || ec || !fs::remove(p, ec)) break;
}

} // namespace zelvic
