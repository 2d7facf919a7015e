#pragma once

#include <string>
#include <vector>

namespace zelvic {

struct TShellWords {
    bool Ok = true;
    std::vector<std::string> Words;
    std::string Error; // set when Ok is false; Words is then empty
};

// Splits text into words as a POSIX shell does before any expansion: blanks, tabs and
// line breaks separate words; single quotes keep everything literally; double quotes
// keep everything but a backslash before $ ` " \ or a line break; a backslash outside
// quotes keeps the next character. Nothing is expanded: $, ` , ;, |, *, # and the rest
// stay literal text. An unbalanced quote or a trailing backslash is an error.
TShellWords SplitShellWords(const std::string& text);

// A word written so that SplitShellWords reads it back unchanged; bare when it needs
// no quoting.
std::string QuoteShellWord(const std::string& word);
// The words quoted and joined with blanks: the form logs and the plan show.
std::string JoinShellWords(const std::vector<std::string>& words);

} // namespace zelvic
