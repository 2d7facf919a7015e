#pragma once

// Output names made from the source's tags: a pattern such as
// "{albumartist}/{album}/{track:02} - {title}" gives the output's path below the output
// folder, without the extension.

#include <string>

namespace zelvic {

// The tag values a pattern can use; an empty text or a negative number is a missing tag.
struct TNameFields {
    std::string Artist;
    std::string AlbumArtist;
    std::string Album;
    std::string Title;
    std::string Genre;
    std::string Filename; // the source's name without folder and extension
    int Track = -1;
    int Disc = -1;
    int Year = -1;
};

// The fields of source, read through the audio file object. Never throws: a file whose
// tags cannot be read gives missing tags (and is logged) and still its Filename.
TNameFields ReadNameFields(const std::string& source);

// Why pattern cannot be used ("unknown field {foo}", "unbalanced braces", ...); empty
// when it can.
std::string NamePatternProblem(const std::string& pattern);

// The relative path (no extension) that a valid pattern gives for fields. Characters
// that file systems refuse or that are not portable are replaced by "_", a missing
// tag by its placeholder ("Unknown Artist", "00" for the track), and a folder or name
// that would be "." or ".." by underscores, so the result always stays below the
// folder it is put in.
std::string ExpandNamePattern(const std::string& pattern, const TNameFields& fields);

// The fields a pattern can use, for hints: "{artist} {albumartist} ...".
std::string NamePatternFieldList();
// Made-up values for previews: Artist, Album, Title, track 1, ...
TNameFields ExampleNameFields();

} // namespace zelvic
