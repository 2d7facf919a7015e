#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zelvic {

// The columns of the main window's file list, in their design order.
enum TFileListColumn : std::uint8_t {
    flcFilename,
    flcArtist,
    flcTitle,
    flcAlbum,
    flcLength,
    flcBitrate,
    flcSize,
    flcFormat,
    flcColumnCount
};

// Whether the column holds a number (shown right-aligned, sorted by value).
bool IsNumberColumn(TFileListColumn column);

// One row of the file list: what the audio file object read when the file was added.
struct TFileListRow {
    // The path as the system gives it; the conversion uses these bytes, whatever the
    // screen makes of them.
    std::string Filename;
    std::string Artist;
    std::string Title;          // title, " [subtitle]", " (remix)"
    std::string Album;          // album, " [album subtitle]"
    std::uint32_t Duration = 0; // whole seconds
    std::uint32_t Bitrate = 0;  // kbit/s
    std::uint64_t Size = 0;     // bytes
    std::string Format;         // the type text of the parser that recognised the file
    // Why the file could not be read ("no such file or folder"); empty when it could.
    std::string ReadError;
    // The folder searched in which the file was found; empty for a file added by itself.
    std::string SourceRoot;
};

// Reads the row of one file. Never throws for a file that is missing, unreadable or
// broken: the row then holds the path and whatever could be read, and ReadError says
// why. (Running out of memory is not swallowed.)
TFileListRow ReadFileListRow(const std::string& fileName);

// The title text: title, then " [" subtitle "]" and " (" remix ")" when present.
std::string RowTitleText(const std::string& title, const std::string& subTitle,
                         const std::string& remix);
// The album text: album, then " [" album subtitle "]" when present.
std::string RowAlbumText(const std::string& album, const std::string& albumSubtitle);

// "mm:ss" with at least two digits each ("125:07" past 99 minutes).
std::string LengthText(std::uint32_t seconds);
// "128 kbps".
std::string BitrateText(std::uint32_t kbps);
// Megabytes below 1025 MB, else gigabytes, two decimals: {value, "MB" or "GB"}.
struct TSizeValue {
    double Value;
    const char* Unit;
};
TSizeValue SizeValue(std::uint64_t bytes);
// "3.52 MB" (the point as decimal separator; the window uses the user's locale).
std::string SizeText(std::uint64_t bytes);

// The text a row shows in a column (numbers as their display texts).
std::string RowText(const TFileListRow& row, TFileListColumn column);

// The order of two rows by one column: text columns in natural order (digits as
// numbers, letters without regard to case), number columns by value. Negative, zero
// or positive.
int CompareRows(const TFileListRow& a, const TFileListRow& b, TFileListColumn column);

} // namespace zelvic
