/*
 * Settles before a run which source goes to which final name. AddSources fills the list from files
 * and folders and reports the inputs it cannot use; BuildConversionPlan then walks the list twice,
 * first to record the identities of the sources, then to decide entry by entry. Names given to
 * earlier entries are kept in a set, as their outputs are not on disk yet, so list order decides
 * who gets a name. Decisions go into the returned plan and back into the list.
 */
#include "engine/ConversionPlan.h"

#include "base/FileIO.h"
#include "base/Utf8.h"
#include "engine/FileIdentity.h"
#include "engine/OutputNaming.h"
#include "engine/RecursiveScan.h"
#include "engine/ToolFileList.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace zelvic {

namespace fs = std::filesystem;

std::string PlanDecisionText(TPlanDecision decision) {
    switch (decision) {
    case pdNewFile:
        return "new file";
    case pdOverwrite:
        return "overwrite: replaces the existing file";
    case pdNumber:
        return "number: the name is taken";
    default:
        return "skip: " + PlanSkipReason(decision);
    }
}

std::string PlanSkipReason(TPlanDecision decision) {
    switch (decision) {
    case pdSkipExists:
        return "the output exists";
    case pdSkipIsSource:
        return "the output would replace the source";
    case pdSkipIsOtherSource:
        return "the output would replace another source of this run";
    case pdSkipSameName:
        return "another file of this run has the same output name";
    case pdSkipNameTooLong:
        return "the output's path is too long for the file system";
    default:
        return {};
    }
}

namespace {

// Room kept in a shortened name for the number that numbering may add (" (12345)").
constexpr std::size_t kNumberRoom = 10;

// The longest name the file system of path's nearest existing folder allows.
std::size_t NameLimit(const fs::path& path) {
    // The output folder may not exist yet, and pathconf needs a path that does, so the walk climbs
    // to the first folder found. The root is its own parent, which ends the loop there; a bare
    // file name asks about the current folder.
    fs::path p = path.parent_path();
    while (!p.empty() && !NameTaken(p.string()) && p != p.parent_path())
        p = p.parent_path();
    const long limit = ::pathconf(p.empty() ? "." : p.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// path with every part cut to what the file system takes (the file name keeps its
// extension, with room for a number); false when the whole is still too long.
bool FitToFileSystem(std::string& path) {
    const std::size_t limit = NameLimit(path);
    const fs::path given(path);
    fs::path fitted;
    for (auto it = given.begin(); it != given.end(); ++it) {
        std::string part = it->string();
        if (part.size() > limit) {
            const bool last = std::next(it) == given.end();
            std::string ext = last ? fs::path(part).extension().string() : std::string();
            // An extension this long leaves no bytes for the stem, and the unsigned subtraction
            // below would reach zero or wrap round. It is then cut like the rest of the name.
            if (ext.size() + kNumberRoom >= limit) ext.clear();
            // With a limit of 255 and ".flac", the stem keeps 255 - 10 - 5 = 240 bytes, so the
            // name has at most 245 and a number still fits. A folder gets no number and may fill
            // the limit.
            const std::size_t keep = last ? limit - kNumberRoom - ext.size() : limit;
            part =
                std::string(text::Utf8Prefix(part.substr(0, part.size() - ext.size()), keep)) + ext;
        }
        fitted /= part;
    }
    path = fitted.string();
    // PATH_MAX counts the closing null byte, so a path of exactly that size is too long.
    return path.size() < PATH_MAX;
}

} // namespace

std::vector<TPlannedFile> BuildConversionPlan(TToolFileList& list, const TEncodeParams& job) {
    // Filled before the first decision, so that an entry cannot replace a source further down the
    // list. If two entries are the same file, emplace keeps the first index.
    std::map<TFileIdentity, std::size_t> sources;
    for (std::size_t i = 0; i < list.Count(); ++i)
        if (const auto id = TFileIdentity::Of(list.Item(i).Filename); id.Exists())
            sources.emplace(id, i);
    // The final names of the sources that convert.
    std::set<TFileIdentity> claimed;
    auto taken = [&](const std::string& name) {
        return NameTaken(name) || claimed.count(TFileIdentity::Of(name)) > 0;
    };
    // Per final name, the number to try first for the next source that wants it, so
    // that many sources of one name do not try every number before theirs again.
    std::unordered_map<std::string, long> nextNumber;

    std::vector<TPlannedFile> plan;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        auto& e = list.Item(i);
        TPlannedFile p;
        p.Source = e.Filename;
        p.FinalName = PlannedOutputName(e, job);
        if (!FitToFileSystem(p.FinalName)) {
            p.Decision = pdSkipNameTooLong;
            e.Skipped = true;
            e.FinalName.clear();
            plan.push_back(std::move(p));
            continue;
        }
        const auto id = TFileIdentity::Of(p.FinalName);
        const bool sameName = claimed.count(id) > 0;
        const auto source = sources.find(id);
        if (!sameName && !NameTaken(p.FinalName)) {
            p.Decision = pdNewFile;
        } else if (job.AppendNumberOnExistingFiles) {
            const fs::path f(p.FinalName);
            // The counter is filed under the name as wanted, so the reference is taken before
            // FinalName changes. Numbering is tested ahead of the overwrite field and wins when
            // both are set.
            long& next = nextNumber[p.FinalName];
            p.FinalName =
                GetUniqueFilenameAppendNumber(f.parent_path().string(), f.filename().string(), "",
                                              f.extension().string(), taken, &next);
            p.Decision = pdNumber;
        } else if (sameName) {
            p.Decision = pdSkipSameName;
        } else if (!job.OverwriteExistingFiles) {
            // From here on the name is taken on disk and not by this run. Without the overwrite
            // field this is the answer even when the file is a source, so the two source decisions
            // arise only under overwriting.
            p.Decision = pdSkipExists;
        } else if (source != sources.end()) {
            // If entry 3 would land on the file of entry 5, it is skipped as another source, even
            // when entry 5 does not convert itself.
            p.Decision = source->second == i ? pdSkipIsSource : pdSkipIsOtherSource;
        } else {
            p.Decision = pdOverwrite;
        }
        // A number can push a name that fitted past the limit.
        if (p.Decision == pdNumber &&
            fs::path(p.FinalName).filename().string().size() > NameLimit(p.FinalName))
            p.Decision = pdSkipNameTooLong;
        e.Skipped = !p.Converts();
        e.FinalName = p.Converts() ? p.FinalName : std::string();
        // The identity is taken anew because numbering may have changed the name. A skipped entry
        // claims nothing.
        if (p.Converts()) claimed.insert(TFileIdentity::Of(p.FinalName));
        plan.push_back(std::move(p));
    }
    return plan;
}

std::vector<TInputProblem> AddSources(const std::vector<std::string>& inputs,
                                      const std::string& masks, const std::string& audioMasks,
                                      const std::string& outputFolder, TToolFileList& list,
                                      bool everyMatch) {
    const auto audio = TRecursiveScan::SplitMasks(audioMasks);
    std::vector<TInputProblem> problems;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string& path = inputs[i];
        struct stat st {};
        // A look, never an open: a pipe or a device must not make the program wait.
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (::access(path.c_str(), R_OK | X_OK) != 0) {
                problems.push_back({i, ErrnoReason(errno)});
                continue;
            }
            TRecursiveScan scan;
            scan.SetExcludedFolder(outputFolder);
            scan.SetTakeEveryMatch(everyMatch);
            scan.AddDirectories(path, masks);
            for (const auto& f : scan.FileList()) {
                // A longer list shows that AddFile made an entry, which then stands at the old
                // count. Otherwise no entry's SourceRoot is touched.
                const std::size_t before = list.Count();
                list.AddFile(f, -1, true);
                if (list.Count() > before) list.Item(before).SourceRoot = path;
            }
        } else if (const auto why = FileReadProblem(path); !why.empty()) {
            // Tested before the masks, so a missing file is reported as missing whatever its
            // extension.
            problems.push_back({i, why});
        } else if (!TRecursiveScan::Matches(path, audio)) {
            problems.push_back({i, "not an audio file this program converts"});
        } else {
            list.AddFile(path, -1, true);
        }
    }
    return problems;
}

} // namespace zelvic
