/*
 * Folds and compares whole strings byte by byte with the one-character functions, so UTF-8
 * sequences pass unchanged.
 */
#include "base/Ascii.h"

namespace zelvic::text {

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = UpperAscii(c);
    return out;
}

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    // Folding keeps the length, so unequal sizes settle it.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

} // namespace zelvic::text
