/*
 * Turns a column layout into a small text file and back. Saving renders the whole text first and
 * hands it to ReplaceFile; loading reads it under a size limit and passes it to the parser, which
 * accepts a complete layout or returns nothing, so a caller does not get a half-filled one. The
 * parser gives its reason as text, and the load step logs it.
 */
#include "app/ColumnLayout.h"

#include "app/Logger.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <sstream>

namespace zelvic {

namespace {

// Written as the first line and compared whole when read, so a changed header makes column files
// already on disk unreadable.
constexpr const char* kHeader = "zelvic-columns 1";

// True only when the whole word is a number that fits an int: "12px" leaves r.ptr before the end,
// and an overflow sets r.ec.
bool ReadNumber(const std::string& word, int& out) {
    const char* end = word.data() + word.size();
    const auto r = std::from_chars(word.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

std::optional<TColumnLayout> Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return std::nullopt;
}

} // namespace

std::string RenderColumnLayout(const TColumnLayout& layout) {
    std::string out = std::string(kHeader) + "\n# column position width visible\n";
    for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
        const auto& c = layout.Columns[i];
        out += std::to_string(i) + " " + std::to_string(c.Position) + " " +
               std::to_string(c.Width) + " " + (c.Visible ? "1" : "0") + "\n";
    }
    return out;
}

std::optional<TColumnLayout> ParseColumnLayout(const std::string& text, std::size_t columnCount,
                                               std::string* why) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return Fail(why, "no column file header");
    TColumnLayout layout;
    layout.Columns.resize(columnCount);
    // seen guards the design indexes, placed the positions. With both free of repeats and every
    // index found, the positions must be a full permutation of 0..columnCount-1, so no separate
    // check for gaps is needed.
    std::vector<bool> seen(columnCount, false), placed(columnCount, false);
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string w[4], extra;
        int v[4] = {};
        for (int k = 0; k < 4; ++k)
            if (!(words >> w[k]) || !ReadNumber(w[k], v[k]))
                return Fail(why, "a line that does not read: " + line);
        if (words >> extra) return Fail(why, "a line that does not read: " + line);
        // A negative number becomes huge in these casts; the checks below turn it away before it
        // can index a vector.
        const auto index = static_cast<std::size_t>(v[0]);
        const auto position = static_cast<std::size_t>(v[1]);
        if (v[0] < 0 || index >= columnCount) return Fail(why, "no column " + w[0]);
        if (seen[index]) return Fail(why, "column " + w[0] + " named twice");
        if (v[1] < 0 || position >= columnCount || placed[position])
            return Fail(why, "column " + w[0] + " has position " + w[1]);
        if (v[3] != 0 && v[3] != 1) return Fail(why, "column " + w[0] + " is visible " + w[3]);
        seen[index] = placed[position] = true;
        auto& c = layout.Columns[index];
        c.Position = v[1];
        // An odd width is no reason to refuse the file: -5 becomes 0 and 20000 becomes 10000.
        c.Width = std::clamp(v[2], 0, kMaxColumnWidth);
        c.Visible = v[3] == 1;
    }
    for (std::size_t i = 0; i < columnCount; ++i)
        if (!seen[i]) return Fail(why, "column " + std::to_string(i) + " is missing");
    // A header of zero columns also fails here, as nothing sets the flag.
    bool anyVisible = false;
    for (const auto& c : layout.Columns)
        anyVisible = anyVisible || c.Visible;
    if (!anyVisible) return Fail(why, "no column is visible");
    return layout;
}

TFileStatus SaveColumnLayout(const std::string& fileName, const TColumnLayout& layout) {
    const std::string text = RenderColumnLayout(layout);
    return ReplaceFile(fileName,
                       [&](int fd) { return WriteAll(fd, text.data(), text.size(), fileName); });
}

std::optional<TColumnLayout> LoadColumnLayout(const std::string& fileName,
                                              std::size_t columnCount) {
    std::string text;
    const TFileStatus read = ReadSmallFile(fileName, kMaxColumnFileSize, text);
    if (!read) {
        if (read.Errno != ENOENT) Log("Column layout not read: " + read.Error, TLogLevel::Warning);
        return std::nullopt;
    }
    std::string why;
    auto layout = ParseColumnLayout(text, columnCount, &why);
    if (!layout)
        Log("Column layout " + fileName + " not used (" + why + "); the columns start as designed",
            TLogLevel::Warning);
    return layout;
}

} // namespace zelvic
