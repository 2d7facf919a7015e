#pragma once

#include <string>

namespace zelvic {

// Without leading and trailing blanks, tabs and line ends.
std::string TrimBlanks(const std::string& text);
// The folder path with one "/" at its end.
std::string WithTrailingSlash(std::string folder);

} // namespace zelvic
