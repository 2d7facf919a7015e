#pragma once

#include <string>
#include <string_view>

namespace zelvic::cli {

// Texts of the core are written for message boxes and may hold line breaks; a
// terminal line must not (a bare carriage return makes the terminal overwrite
// what came before). Runs of line breaks and blanks become one blank.
inline std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool blank = false;
    for (const char c : text) {
        if (c == '\r' || c == '\n' || c == '\t' || c == ' ') {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

} // namespace zelvic::cli
