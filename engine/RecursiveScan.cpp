/*
 * Collects the paths of files whose names match a mask list, from a whole tree or from one folder.
 * Both scans read folders through SortedEntries, so an unchanged tree gives the same order each
 * time. The excluded folder and the take-every-match switch affect the recursive scan alone and
 * have to be set before it starts.
 */
#include "engine/RecursiveScan.h"

#include "base/Ascii.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace zelvic {

namespace fs = std::filesystem;

namespace {

// A regular file (through links) with at least one byte.
bool NonEmptyFile(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

std::vector<fs::directory_entry> SortedEntries(const std::string& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    // An error ends the loop instead of throwing: an unreadable folder yields no entries, and one
    // that fails midway yields those read so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    // All in one folder, so the names alone decide; comparing them as plain text is
    // the same order as comparing paths, without taking each path apart every time.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().native() < b.path().native(); });
    return entries;
}

// Deep enough for any real music collection, and a guard against pathological trees.
constexpr int kMaxDepth = 64;

} // namespace

std::vector<std::string> TRecursiveScan::SplitMasks(const std::string& masks) {
    // A list without a semicolon is one mask, so a hand-edited "*.mp3" still works.
    std::vector<std::string> out;
    std::size_t start = 0;
    // With <= the part after a final semicolon is visited too, and dropped as empty. For "*.mp3;
    // *.ogg" the parts start at 0 and 6, and start ends at 13, past the size of 12.
    while (start <= masks.size()) {
        auto end = masks.find(';', start);
        if (end == std::string::npos) end = masks.size();
        std::string m = masks.substr(start, end - start);
        const auto first = m.find_first_not_of(' ');
        const auto last = m.find_last_not_of(' ');
        m = first == std::string::npos ? "" : m.substr(first, last - first + 1);
        if (!m.empty()) out.push_back(text::UpperAscii(m));
        start = end + 1;
    }
    return out;
}

bool TRecursiveScan::Matches(const std::string& fileName, const std::vector<std::string>& masks) {
    // Only the last extension counts, with its dot: "a.tar.gz" gives ".GZ". A mask has to equal
    // "*" plus that, so "A*.MP3" matches nothing.
    const std::string ext = text::UpperAscii(fs::path(fileName).extension().string());
    for (const auto& m : masks) {
        if (m == "*.*" || (!ext.empty() && m == "*" + ext)) return true;
    }
    return false;
}

void TRecursiveScan::AddDirectories(const std::string& folder, const std::string& masks) {
    FFileList.clear();
    Scan(folder, SplitMasks(masks), 0);
}

void TRecursiveScan::SetExcludedFolder(const std::string& folder) {
    struct stat st {};
    // A folder that does not exist yet at this call is not excluded later; the flag then keeps the
    // zeroed device and inode from being compared.
    FHasExcluded = !folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    FExcludedDevice = st.st_dev;
    FExcludedInode = st.st_ino;
}

void TRecursiveScan::Scan(const std::string& folder, const std::vector<std::string>& masks,
                          int depth) {
    for (const auto& e : SortedEntries(folder)) {
        std::error_code ec;
        if (e.is_symlink(ec) && e.is_directory(ec)) continue;
        if (e.is_directory(ec)) {
            struct stat st {};
            if (FHasExcluded && ::stat(e.path().c_str(), &st) == 0 &&
                st.st_dev == FExcludedDevice && st.st_ino == FExcludedInode)
                continue;
            // The start is depth 0, so folders down to depth 64 are read and deeper ones are
            // passed over silently.
            if (depth < kMaxDepth) Scan(e.path().string(), masks, depth + 1);
        } else if (Matches(e.path().filename().string(), masks) &&
                   (FEveryMatch || NonEmptyFile(e.path()))) {
            FFileList.push_back(e.path().string());
        }
    }
}

void TRecursiveScan::AddSingleDirectory(const std::string& folder, const std::string& masks) {
    FFileList.clear();
    const auto entries = SortedEntries(folder);
    // With the masks outermost, "*.ogg;*.mp3" lists the OGG files before the first MP3.
    for (const auto& m : SplitMasks(masks)) {
        for (const auto& e : entries) {
            std::error_code ec;
            if (e.is_directory(ec)) continue;
            if (Matches(e.path().filename().string(), {m}) && NonEmptyFile(e.path()))
                FFileList.push_back(e.path().string());
        }
    }
}

} // namespace zelvic
