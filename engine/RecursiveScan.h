#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace zelvic {

// Finds audio files in folders by a mask list: masks such as "*.MP3" separated by
// semicolons, compared without regard to letter case; "*.*" takes every file.
// Empty files are not taken unless asked for. Entries of a folder are met in byte order
// of their names.
class TRecursiveScan {
  public:
    // The folder and all its subfolders (hidden ones too; links to folders are not
    // followed, so a link loop cannot trap the scan). Clears the result first.
    void AddDirectories(const std::string& folder, const std::string& masks);
    // The folder alone, mask by mask: a file that two masks match is listed twice.
    void AddSingleDirectory(const std::string& folder, const std::string& masks);
    // A folder that AddDirectories never enters below the folder it starts from (the
    // output folder, whose files are no sources); compared as the same folder however
    // it is spelt. Empty: none.
    void SetExcludedFolder(const std::string& folder);
    // Takes every name the masks match that is no folder: empty files, links that lead
    // nowhere and other entries too, for a caller that reports each one.
    void SetTakeEveryMatch(bool every) { FEveryMatch = every; }

    const std::vector<std::string>& FileList() const { return FFileList; }

    // The masks of a mask list, upper-cased, empty ones dropped.
    static std::vector<std::string> SplitMasks(const std::string& masks);
    // Whether a file name matches one of the (upper-cased) masks.
    static bool Matches(const std::string& fileName, const std::vector<std::string>& masks);

  private:
    void Scan(const std::string& folder, const std::vector<std::string>& masks, int depth);

    std::vector<std::string> FFileList;
    bool FHasExcluded = false;
    bool FEveryMatch = false;
    dev_t FExcludedDevice = 0;
    ino_t FExcludedInode = 0;
};

} // namespace zelvic
