/*
 * Keeps an ordered vector of conversion entries together with a hash map that counts the entries
 * for each pair of file name and database id. Code that adds, renames or replaces entries must
 * update both, through Listed, Unlisted or Relist, or the duplicate test in AddFile goes wrong.
 * Copies between lists are built in a separate vector, moved in as a whole and then counted again.
 */
#include "engine/ToolFileList.h"

#include "app/ACGlobal.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace zelvic {

TToolFileList::TToolFileList() : FGuids(&TACGlobal::GetNewGUID) {}

// An empty function falls back to the default source, since calling it in AddFile would throw.
TToolFileList::TToolFileList(TGuidSource guids)
    : FGuids(guids ? std::move(guids) : TGuidSource(&TACGlobal::GetNewGUID)) {}

void TToolFileList::AddFile(const std::string& filename, std::int32_t databaseId,
                            bool copyOriginalContents) {
    if (FListed.count(TKey{filename, databaseId})) return;
    TFileListItemEx item;
    item.Filename = filename;
    // With the error code given, a path that can't be examined counts as not existing instead of
    // throwing.
    std::error_code ec;
    item.Exists = std::filesystem::exists(filename, ec);
    item.CacheFilename = FGuids();
    item.DatabaseID = databaseId;
    item.CopyOriginalContents = copyOriginalContents;
    // Must come before the move below, which may leave the item's file name empty.
    Listed(item);
    FItemList.push_back(std::move(item));
}

void TToolFileList::AddFileEx(const std::string& oldFilename, const std::string& filename,
                              const std::string& cacheFilename, std::int32_t databaseId,
                              bool modified, bool exists, bool copyOriginalContents) {
    // There is no duplicate test here, so one key can be listed several times; that is why FListed
    // holds counts and not just keys.
    TFileListItemEx item;
    item.OldFilename = oldFilename;
    item.Filename = filename;
    item.CacheFilename = cacheFilename;
    item.DatabaseID = databaseId;
    item.Modified = modified;
    item.Exists = exists;
    item.CopyOriginalContents = copyOriginalContents;
    Listed(item);
    FItemList.push_back(std::move(item));
}

void TToolFileList::Listed(const TFileListItemEx& e) {
    ++FListed[TKey{e.Filename, e.DatabaseID}];
}

void TToolFileList::Unlisted(const TFileListItemEx& e) {
    const auto it = FListed.find(TKey{e.Filename, e.DatabaseID});
    // With two entries of one key, removing the first leaves a count of 1 and AddFile still
    // refuses the file; only the second removal drops the key.
    if (it != FListed.end() && --it->second == 0) FListed.erase(it);
}

void TToolFileList::Relist() {
    FListed.clear();
    for (const auto& e : FItemList)
        Listed(e);
}

void TToolFileList::ClearList() {
    FItemList.clear();
    FListed.clear();
    // The warning may be shown again for the new contents; FTempDir is left as it was.
    FWMAWarningShown = false;
}

namespace {

TFileListItemEx CopyOfEntry(const TFileListItemEx& e) {
    TFileListItemEx c = e;
    c.NewVolumeID = 0;
    c.NewVolumeName.clear();
    return c;
}

} // namespace

// Only entries are taken over: this list keeps its own FTempDir, FWMAWarningShown and GUID source.
void TToolFileList::CopyFrom(const TToolFileList& other, bool onlyModified, bool checkExistence) {
    // Built aside first so that copying a list onto itself works.
    std::vector<TFileListItemEx> items;
    for (const auto& e : other.FItemList) {
        if (onlyModified && !e.Modified) continue;
        std::error_code ec;
        if (checkExistence && !std::filesystem::exists(e.Filename, ec)) continue;
        items.push_back(CopyOfEntry(e));
    }
    FItemList = std::move(items);
    Relist();
}

void TToolFileList::CopyFromWithSkipCheck(const TToolFileList& other) {
    std::vector<TFileListItemEx> items;
    for (const auto& e : other.FItemList) {
        if (e.Skipped) continue;
        items.push_back(CopyOfEntry(e));
        items.back().Skipped = false;
    }
    FItemList = std::move(items);
    Relist();
}

void TToolFileList::SetSkippedByFilename(const std::string& name, bool value) {
    const auto it = std::find_if(FItemList.begin(), FItemList.end(),
                                 [&](const auto& e) { return e.Filename == name; });
    if (it != FItemList.end()) it->Skipped = value;
}

void TToolFileList::UpdateFilename(std::size_t index, const std::string& newName) {
    auto& e = Item(index);
    // The old key is built from the entry's present name, so it has to be taken off the count
    // before the name changes.
    Unlisted(e);
    e.Filename = newName;
    Listed(e);
}

void TToolFileList::UpdateFilenames(std::size_t index, const std::string& oldName,
                                    const std::string& newName) {
    UpdateFilename(index, newName);
    Item(index).OldFilename = oldName;
}

void TToolFileList::GetFileList(std::vector<std::string>& list) const {
    list.clear();
    for (const auto& e : FItemList)
        list.push_back(e.Filename);
}

TFileListItemEx& TToolFileList::Item(std::size_t index) {
    if (index >= FItemList.size()) throw std::out_of_range("file list index out of range");
    return FItemList[index];
}

const TFileListItemEx& TToolFileList::Item(std::size_t index) const {
    if (index >= FItemList.size()) throw std::out_of_range("file list index out of range");
    return FItemList[index];
}

} // namespace zelvic
