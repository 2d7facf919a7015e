/*
 * Gives the text a row shows in each column and the order of two rows by a column. CompareRows
 * takes the numeric fields directly for length, bitrate and size, and compares the RowText of both
 * rows for the others.
 */
#include "engine/FileListRow.h"

#include "app/ACGlobal.h"

#include <cstdio>

namespace zelvic {

bool IsNumberColumn(TFileListColumn column) {
    // Keep in step with the number cases in CompareRows.
    return column == flcLength || column == flcBitrate || column == flcSize;
}

std::string RowTitleText(const std::string& title, const std::string& subTitle,
                         const std::string& remix) {
    std::string text = title;
    if (!subTitle.empty()) text += " [" + subTitle + "]";
    if (!remix.empty()) text += " (" + remix + ")";
    return text;
}

std::string RowAlbumText(const std::string& album, const std::string& albumSubtitle) {
    return albumSubtitle.empty() ? album : album + " [" + albumSubtitle + "]";
}

// There is no hours part: 3725 seconds gives "62:05".
std::string LengthText(std::uint32_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2u:%.2u", seconds / 60, seconds % 60);
    return text;
}

std::string BitrateText(std::uint32_t kbps) {
    return std::to_string(kbps) + " kbps";
}

TSizeValue SizeValue(std::uint64_t bytes) {
    const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
    // Exactly 1024 MB still reads "1024.00 MB"; 1025 MB becomes "1.00 GB".
    if (mb < 1025.0) return {mb, "MB"};
    return {mb / 1024.0, "GB"};
}

std::string SizeText(std::uint64_t bytes) {
    const TSizeValue v = SizeValue(bytes);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %s", v.Value, v.Unit);
    return text;
}

std::string RowText(const TFileListRow& row, TFileListColumn column) {
    switch (column) {
    case flcFilename:
        return row.Filename;
    case flcArtist:
        return row.Artist;
    case flcTitle:
        return row.Title;
    case flcAlbum:
        return row.Album;
    case flcLength:
        return LengthText(row.Duration);
    case flcBitrate:
        return BitrateText(row.Bitrate);
    case flcSize:
        return SizeText(row.Size);
    case flcFormat:
        return row.Format;
    default:
        return {};
    }
}

namespace {

// Compares instead of subtracting, because the fields are unsigned and 1 - 2 would wrap to a huge
// value.
template <class T> int Order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int CompareRows(const TFileListRow& a, const TFileListRow& b, TFileListColumn column) {
    switch (column) {
    case flcLength:
        // Compared as numbers because the texts would mislead: "2.00 GB" would sort before "900.00
        // MB".
        return Order(a.Duration, b.Duration);
    case flcBitrate:
        return Order(a.Bitrate, b.Bitrate);
    case flcSize:
        return Order(a.Size, b.Size);
    default:
        return TACGlobal::CompareString(RowText(a, column), RowText(b, column));
    }
}

} // namespace zelvic
