#include "engine/ToolFileList.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace zelvic {

std::string NewGuidText() {
    // Version 4 (random) GUID. A thread-local engine seeded once from the system
    // keeps names unique without a lock.
    thread_local std::mt19937_64 engine = [] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }();
    std::array<unsigned char, 16> b{};
    for (std::size_t i = 0; i < b.size(); i += 8) {
        const auto v = engine();
        for (std::size_t k = 0; k < 8; ++k) b[i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char text[40];
    std::snprintf(text, sizeof text,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

TToolFileList::TToolFileList() : FGuids(NewGuidText) {}

TToolFileList::TToolFileList(TGuidSource guids)
    : FGuids(guids ? std::move(guids) : TGuidSource(NewGuidText)) {}

void TToolFileList::AddFile(const std::string& filename, std::int32_t databaseId,
                            bool copyOriginalContents) {
    const bool listed = std::any_of(FItemList.begin(), FItemList.end(), [&](const auto& e) {
        return e.Filename == filename && e.DatabaseID == databaseId;
    });
    if (listed) return;
    TFileListItemEx item;
    item.Filename = filename;
    std::error_code ec;
    item.Exists = std::filesystem::exists(filename, ec);
    item.CacheFilename = FGuids();
    item.DatabaseID = databaseId;
    item.CopyOriginalContents = copyOriginalContents;
    FItemList.push_back(std::move(item));
}

void TToolFileList::AddFileEx(const std::string& oldFilename, const std::string& filename,
                              const std::string& cacheFilename, std::int32_t databaseId,
                              bool modified, bool exists, bool copyOriginalContents) {
    TFileListItemEx item;
    item.OldFilename = oldFilename;
    item.Filename = filename;
    item.CacheFilename = cacheFilename;
    item.DatabaseID = databaseId;
    item.Modified = modified;
    item.Exists = exists;
    item.CopyOriginalContents = copyOriginalContents;
    FItemList.push_back(std::move(item));
}

void TToolFileList::ClearList() {
    FItemList.clear();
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

void TToolFileList::CopyFrom(const TToolFileList& other, bool onlyModified,
                             bool checkExistence) {
    // Built aside first so that copying a list onto itself works.
    std::vector<TFileListItemEx> items;
    for (const auto& e : other.FItemList) {
        if (onlyModified && !e.Modified) continue;
        std::error_code ec;
        if (checkExistence && !std::filesystem::exists(e.Filename, ec)) continue;
        items.push_back(CopyOfEntry(e));
    }
    FItemList = std::move(items);
}

void TToolFileList::CopyFromWithSkipCheck(const TToolFileList& other) {
    std::vector<TFileListItemEx> items;
    for (const auto& e : other.FItemList) {
        if (e.Skipped) continue;
        items.push_back(CopyOfEntry(e));
        items.back().Skipped = false;
    }
    FItemList = std::move(items);
}

void TToolFileList::SetSkippedByFilename(const std::string& name, bool value) {
    const auto it = std::find_if(FItemList.begin(), FItemList.end(),
                                 [&](const auto& e) { return e.Filename == name; });
    if (it != FItemList.end()) it->Skipped = value;
}

void TToolFileList::UpdateFilename(std::size_t index, const std::string& newName) {
    Item(index).Filename = newName;
}

void TToolFileList::UpdateFilenames(std::size_t index, const std::string& oldName,
                                    const std::string& newName) {
    auto& e = Item(index);
    e.OldFilename = oldName;
    e.Filename = newName;
}

void TToolFileList::GetFileList(std::vector<std::string>& list) const {
    list.clear();
    for (const auto& e : FItemList) list.push_back(e.Filename);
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
