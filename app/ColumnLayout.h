#pragma once

#include "base/FileIO.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvic {

// One column of a list header, by its design index.
struct TColumnLayoutEntry {
    int Position = 0; // where it is shown, 0 = leftmost
    int Width = 0;    // pixels
    bool Visible = true;
    bool operator==(const TColumnLayoutEntry&) const = default;
};

// The header of the main window's file list as the column file keeps it: order,
// widths and visibility of each column. (The sort column is never kept: the list
// starts unsorted.)
struct TColumnLayout {
    std::vector<TColumnLayoutEntry> Columns; // indexed by design index
    bool operator==(const TColumnLayout&) const = default;
};

// Widths beyond this are taken for this; a column is never narrower than 0.
inline constexpr int kMaxColumnWidth = 10000;
// A column file larger than this is no column file.
inline constexpr std::uintmax_t kMaxColumnFileSize = 64 * 1024;

// The text the column file holds.
std::string RenderColumnLayout(const TColumnLayout& layout);
// Reads the text of a column file for a header of columnCount columns. Nothing when
// it is not one: a column missing or named twice, positions that are not each of
// 0..columnCount-1 once, no column visible, a number that does not read; why says
// which. Widths are brought into 0..kMaxColumnWidth.
std::optional<TColumnLayout> ParseColumnLayout(const std::string& text, std::size_t columnCount,
                                               std::string* why = nullptr);

// Writes the file through the one safe replace.
TFileStatus SaveColumnLayout(const std::string& fileName, const TColumnLayout& layout);
// Nothing when the file is missing (silently) or is no column file for columnCount
// columns (logged, and the design layout applies).
std::optional<TColumnLayout> LoadColumnLayout(const std::string& fileName, std::size_t columnCount);

} // namespace zelvic
