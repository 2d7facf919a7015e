#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelvic {

// One entry of the conversion file list. Before a run OldFilename is empty; during a
// run it holds the temporary output and after a successful move the final output.
struct TFileListItemEx {
    std::string OldFilename;
    std::string Filename;      // the source
    std::string CacheFilename; // a GUID text given when the entry is added
    std::int32_t DatabaseID = -1;
    bool Modified = false; // the file was converted
    bool Exists = false;   // the file existed when it was added
    bool CopyOriginalContents = false;
    std::int32_t NewVolumeID = 0;
    std::string NewVolumeName;
    bool Skipped = false; // leave the entry out of the next run
    // The output name the conversion plan chose; empty: the naming rule decides when
    // the output is moved.
    std::string FinalName;
    // The folder given to be searched in which the source was found; empty for a file
    // given by itself. Folders below it are mirrored when the job keeps the structure.
    std::string SourceRoot;
};

// The list of files that travels through a conversion. It owns its entries; passing
// it on means copying (CopyFrom, CopyFromWithSkipCheck), never sharing entries.
class TToolFileList {
  public:
    // Makes the CacheFilename of each entry AddFile appends; the default gives a
    // fresh GUID text in braces.
    using TGuidSource = std::function<std::string()>;

    TToolFileList();
    explicit TToolFileList(TGuidSource guids);

    // Appends an entry unless one with exactly this Filename (letter case counts)
    // and DatabaseID is listed already.
    void AddFile(const std::string& filename, std::int32_t databaseId, bool copyOriginalContents);
    void AddFileEx(const std::string& oldFilename, const std::string& filename,
                   const std::string& cacheFilename, std::int32_t databaseId, bool modified,
                   bool exists, bool copyOriginalContents);
    void ClearList();

    // Replaces the entries by copies of other's; onlyModified keeps entries with
    // Modified set, checkExistence those whose Filename exists now. NewVolumeID and
    // NewVolumeName are not copied.
    void CopyFrom(const TToolFileList& other, bool onlyModified = false,
                  bool checkExistence = false);
    // Replaces the entries by copies of other's entries that are not Skipped.
    void CopyFromWithSkipCheck(const TToolFileList& other);

    // Sets Skipped of the first entry whose Filename equals name; nothing if none.
    void SetSkippedByFilename(const std::string& name, bool value);

    // Out-of-range indexes throw std::out_of_range. These are the only ways to
    // change an entry's Filename once it is listed.
    void UpdateFilename(std::size_t index, const std::string& newName);
    void UpdateFilenames(std::size_t index, const std::string& oldName, const std::string& newName);

    // Every entry's Filename, in order.
    void GetFileList(std::vector<std::string>& list) const;

    std::size_t Count() const { return FItemList.size(); }
    // Checked access; out-of-range indexes throw std::out_of_range. Filename and
    // DatabaseID must not be changed through it (see UpdateFilename).
    TFileListItemEx& Item(std::size_t index);
    const TFileListItemEx& Item(std::size_t index) const;
    const std::vector<TFileListItemEx>& Items() const { return FItemList; }

    std::string FTempDir;
    bool FWMAWarningShown = false;

  private:
    struct TKey {
        std::string Filename;
        std::int32_t DatabaseID;
        bool operator==(const TKey&) const = default;
    };
    struct TKeyHash {
        std::size_t operator()(const TKey& k) const {
            return std::hash<std::string>()(k.Filename) ^
                   (std::hash<std::int32_t>()(k.DatabaseID) * 0x9E3779B97F4A7C15ull);
        }
    };
    void Listed(const TFileListItemEx& e);
    void Unlisted(const TFileListItemEx& e);
    void Relist();

    std::vector<TFileListItemEx> FItemList;
    // How many entries have each Filename and DatabaseID, kept in step with the
    // list, so that adding a file is not a search of the whole list.
    std::unordered_map<TKey, std::size_t, TKeyHash> FListed;
    TGuidSource FGuids;
};

} // namespace zelvic
