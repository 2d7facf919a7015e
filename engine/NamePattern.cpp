#include "engine/NamePattern.h"

#include "app/Logger.h"
#include "app/TextUtil.h"
#include "audiofile/AudioFile.h"
#include "base/Ascii.h"
#include "base/Utf8.h"
#include "engine/OutputNaming.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

namespace zelvic {

namespace {

// FieldText has a case for each of these, and kFields gives each its spelling in a pattern, so a
// new field needs an entry in both.
enum TField : std::uint8_t {
    nfArtist,
    nfAlbumArtist,
    nfAlbum,
    nfTitle,
    nfTrack,
    nfDisc,
    nfYear,
    nfGenre,
    nfFilename
};

struct TFieldInfo {
    TField Field;
    const char* Name;
    bool Number; // takes a width (":02")
};

// Names must be lower case here, because the parser lowers what the pattern holds before it
// compares. The order is also that of the hint text.
constexpr std::array<TFieldInfo, 9> kFields = {{
    {nfArtist, "artist", false},
    {nfAlbumArtist, "albumartist", false},
    {nfAlbum, "album", false},
    {nfTitle, "title", false},
    {nfTrack, "track", true},
    {nfDisc, "disc", true},
    {nfYear, "year", false},
    {nfGenre, "genre", false},
    {nfFilename, "filename", false},
}};

// Room for the extension and a " (n)" number within the usual 255-byte name limit.
constexpr std::size_t kMaxComponentBytes = 200;
constexpr int kMaxWidth = 9;

// One piece of a pattern: literal text, or a field with its width (0: none).
struct TPiece {
    // Used only when Field is empty.
    std::string Text;
    std::optional<TField> Field;
    int Width = 0;
};

// Splits pattern into pieces; false with why when it cannot be.
bool ParsePattern(const std::string& pattern, std::vector<TPiece>& pieces, std::string& why) {
    // Example: "{track:02} - {title}" gives the track field with width 2, the literal " - " and
    // the title field. Braces have no escape, so a literal piece never holds one. After a failure
    // pieces may be partly filled and must not be used.
    pieces.clear();
    std::string literal;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '}') {
            why = "unbalanced braces: '}' without '{'";
            return false;
        }
        if (c != '{') {
            literal += c;
            continue;
        }
        // Looks for either brace, so that a second "{" before the closing one is caught as an
        // error instead of becoming part of the name.
        const auto close = pattern.find_first_of("{}", i + 1);
        if (close == std::string::npos || pattern[close] == '{') {
            why = "unbalanced braces: '{' without '}'";
            return false;
        }
        if (!literal.empty()) pieces.push_back({std::move(literal), {}, 0});
        // A moved-from string has no defined content, so it is emptied before it collects the next
        // literal.
        literal.clear();
        const std::string inside = pattern.substr(i + 1, close - i - 1);
        const auto colon = inside.find(':');
        // Without a colon the position is npos, and substr then takes the whole text.
        const std::string name = text::LowerAscii(inside.substr(0, colon));
        const auto info = std::find_if(kFields.begin(), kFields.end(),
                                       [&](const TFieldInfo& f) { return name == f.Name; });
        if (info == kFields.end()) {
            why = "unknown field {" + inside + "} (fields: " + NamePatternFieldList() + ")";
            return false;
        }
        TPiece piece{{}, info->Field, 0};
        if (colon != std::string::npos) {
            const std::string width = inside.substr(colon + 1);
            if (!info->Number) {
                why = "{" + inside + "}: only {track} and {disc} take a width";
                return false;
            }
            // Length and digits are tested first, so std::stoi cannot throw here. "2" and "02"
            // both give 2, while "", "0", "00" and "10" are refused.
            if (width.empty() || width.size() > 2 ||
                width.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(width) < 1 || std::stoi(width) > kMaxWidth) {
                why = "{" + inside + "}: the width must be a number from 1 to " +
                      std::to_string(kMaxWidth);
                return false;
            }
            piece.Width = std::stoi(width);
        }
        pieces.push_back(std::move(piece));
        // The loop's own increment then steps past the closing brace.
        i = close;
    }
    if (!literal.empty()) pieces.push_back({std::move(literal), {}, 0});
    return true;
}

// Characters that some file system refuses, and control characters, become "_".
// keepSeparator leaves "/" alone (the pattern's own folders).
std::string PortableText(const std::string& value, bool keepSeparator) {
    std::string out;
    const std::string valid = text::SanitizeUtf8(value);
    text::ForEachCodePoint(valid, [&](char32_t cp, std::size_t at, std::size_t length) {
        const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
        // The test for ASCII comes before the cast: U+012F cut down to a char would be 0x2F, a
        // "/", and a harmless letter would be replaced.
        const bool refused = cp < 0x80 && std::strchr(kRefusedNameChars, static_cast<char>(cp)) &&
                             !(keepSeparator && cp == '/');
        if (control || refused)
            out += '_';
        else
            out.append(valid, at, length);
    });
    return out;
}

// At most max bytes, never cutting a character in two.
std::string CutAtCharacter(const std::string& s, std::size_t max) {
    if (s.size() <= max) return s;
    std::size_t end = 0;
    text::ForEachCodePoint(s, [&](char32_t, std::size_t at, std::size_t length) {
        // Ends only grow, so the last one that fits wins. With max 200, a 3-byte character
        // starting at byte 199 would end at 202, and the cut falls at 199.
        if (at + length <= max) end = at + length;
    });
    return s.substr(0, end);
}

std::string Digits(int value, int width) {
    std::string s = std::to_string(value);
    // Pads but never shortens: with width 2, 7 becomes "07" and 123 stays "123".
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

// The text of one field for fields, made portable, with its placeholder when missing.
std::string FieldText(TField field, int width, const TNameFields& f) {
    // A value of nothing but blanks counts as missing. Separators in a value are replaced too, so
    // "AC/DC" becomes "AC_DC" and cannot open a folder of its own.
    auto text = [](const std::string& value, const char* placeholder) {
        std::string s = TrimBlanks(PortableText(TrimBlanks(value), false));
        return s.empty() ? std::string(placeholder) : s;
    };
    switch (field) {
    case nfArtist:
        return text(f.Artist, "Unknown Artist");
    case nfAlbumArtist:
        // Many files carry only an artist, so a blank album artist falls back to it before the
        // placeholder is used.
        return text(TrimBlanks(f.AlbumArtist).empty() ? f.Artist : f.AlbumArtist, "Unknown Artist");
    case nfAlbum:
        return text(f.Album, "Unknown Album");
    case nfTitle:
        return text(f.Title, "Unknown Title");
    case nfGenre:
        return text(f.Genre, "Unknown Genre");
    case nfFilename:
        return text(f.Filename, "Unknown Name");
    case nfYear:
        return f.Year > 0 ? std::to_string(f.Year) : "Unknown Year";
    case nfTrack:
        // "00" keeps unnumbered tracks together and sorted first.
        return Digits(f.Track > 0 ? f.Track : 0, std::max(width, f.Track > 0 ? 1 : 2));
    // A missing disc is "0", padded to the width if one is given.
    case nfDisc:
        return Digits(f.Disc > 0 ? f.Disc : 0, std::max(width, 1));
    }
    return {};
}

// The folders and name of a path, each without blanks at its ends, cut to a portable
// length, and never "." or "..".
std::string TidyComponents(const std::string& path) {
    std::string out;
    std::size_t start = 0;
    // The "<=" lets the empty part after a final "/" through, so "a/" becomes "a/_" and an empty
    // path becomes "_": there is always a file name.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Trimming comes after the cut, which may have left a blank at the new end.
        std::string part =
            TrimBlanks(CutAtCharacter(path.substr(start, end - start), kMaxComponentBytes));
        // A part of dots only keeps its length, so ".." turns into "__". An empty part also
        // matches here and is handled next.
        if (part.find_first_not_of('.') == std::string::npos) part.assign(part.size(), '_');
        if (part.empty()) part = "_";
        out += (out.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return out;
}

} // namespace

// Built from the parser's own table, so that hints and error messages name exactly the fields it
// accepts.
std::string NamePatternFieldList() {
    std::string list;
    for (const auto& f : kFields)
        list += (list.empty() ? "{" : " {") + std::string(f.Name) + (f.Number ? ":NN}" : "}");
    return list;
}

TNameFields ExampleNameFields() {
    TNameFields f;
    f.Artist = "Artist";
    f.AlbumArtist = "Artist";
    f.Album = "Album";
    f.Title = "Title";
    f.Genre = "Genre";
    f.Filename = "Filename";
    f.Track = 1;
    f.Disc = 1;
    f.Year = 2024;
    return f;
}

std::string NamePatternProblem(const std::string& pattern) {
    if (TrimBlanks(pattern).empty()) return "the pattern is empty";
    // front() is valid here because an empty pattern has already been turned away.
    if (pattern.front() == '/') return "the pattern must be relative (it starts with '/')";
    std::vector<TPiece> pieces;
    std::string why;
    if (!ParsePattern(pattern, pieces, why)) return why;
    // Field values never hold a "/" and are never empty, so the pattern's own folders
    // decide whether a part of every name it makes is empty, "." or "..".
    std::string shape;
    // Example: "{artist}/../{title}" becomes "x/../x" and is refused, while "{artist}.." becomes
    // "x.." and passes.
    for (const auto& p : pieces)
        shape += p.Field ? "x" : p.Text;
    std::size_t start = 0;
    while (start <= shape.size()) {
        auto end = shape.find('/', start);
        if (end == std::string::npos) end = shape.size();
        const std::string part = TrimBlanks(shape.substr(start, end - start));
        if (part == "..") return "'..' is not allowed as a folder of the pattern";
        if (part == ".") return "'.' is not allowed as a folder of the pattern";
        // An empty last part is the file name, as in "{album}/". An empty part before that is a
        // folder, as in "{album}//{title}".
        if (part.empty())
            return end == shape.size() ? "the pattern makes an empty file name"
                                       : "the pattern makes an empty folder name";
        start = end + 1;
    }
    return {};
}

std::string ExpandNamePattern(const std::string& pattern, const TNameFields& fields) {
    std::vector<TPiece> pieces;
    std::string why;
    // A caller that skipped the check still gets a name that stays in its folder.
    if (!ParsePattern(pattern, pieces, why)) return TidyComponents(PortableText(pattern, false));
    std::string path;
    for (const auto& p : pieces)
        path += p.Field ? FieldText(*p.Field, p.Width, fields) : PortableText(p.Text, true);
    // The result is joined to an output folder, so it must stay relative even when the pattern was
    // not checked first.
    while (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    return TidyComponents(path);
}

TNameFields ReadNameFields(const std::string& source) {
    TNameFields f;
    // Set before the tags are read, so every early way out still returns it. Only the last
    // extension goes: "01.song.flac" gives "01.song".
    f.Filename = std::filesystem::path(source).stem().string();
    TQFDAudioFile file;
    try {
        if (!file.LoadFromFile(source)) {
            Log("Reading the tags for the output name of " + source + ": " + file.LoadError(),
                TLogLevel::Warning);
            return f;
        }
        f.Artist = file.GetArtist();
        f.AlbumArtist = file.GetAlbumArtist();
        f.Album = file.GetAlbum();
        f.Title = file.GetTitle();
        f.Genre = file.GetGenre();
        f.Track = file.GetCurrentTrack();
        f.Disc = file.GetCurrentCD();
        f.Year = file.GetRecordingDate().Year;
        // The recording year is preferred, and the release year stands in when there is none.
        if (f.Year <= 0) f.Year = file.GetReleaseDate().Year;
    } catch (const std::bad_alloc&) {
        // Running out of memory is no fault of the tags, so it goes on to the caller instead of
        // ending in placeholders.
        throw;
    } catch (const std::exception& e) {
        // The name then uses the placeholders of what could not be read.
        Log("Reading the tags for the output name of " + source + ": " + e.what(),
            TLogLevel::Warning);
    }
    return f;
}

} // namespace zelvic
