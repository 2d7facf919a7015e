#pragma once

#include <string>

namespace zelvic {

// Code points of a UTF-8 text. A byte that does not start a well-formed sequence
// is taken as the Latin-1 character of its value, so no input is rejected.
std::u32string DecodeUtf8Lenient(const std::string& text);
// Appends the UTF-8 form of code point cp (invalid code points become U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);
// Without leading and trailing blanks, tabs and line ends.
std::string TrimBlanks(const std::string& text);
// The folder path with one "/" at its end.
std::string WithTrailingSlash(std::string folder);

} // namespace zelvic
