#pragma once

#include <string>
#include <string_view>

// ASCII case folding: the only letter case the program folds in keys, file
// name extensions and switches. Other characters are left as they are.
namespace zelvic::text {

constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
constexpr char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
// Equal but for ASCII letter case.
bool SameText(std::string_view a, std::string_view b);

} // namespace zelvic::text
