#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The one UTF-8 codec of the program.
namespace zelvic::text {

// The length of the well-formed UTF-8 sequence at s[i] and its code point; 0
// when the bytes there are not one (overlong forms, surrogates and values past
// U+10FFFF are not UTF-8).
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp);
// Appends the UTF-8 form of cp; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);
// Calls f(codePoint, byteOffset, byteLength) for every character; a byte that
// does not start a well-formed sequence is one U+FFFD.
template <typename F> void ForEachCodePoint(std::string_view s, F f) {
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        size_t n = DecodeUtf8(s, i, cp);
        if (n == 0) {
            cp = 0xFFFD;
            n = 1;
        }
        f(cp, i, n);
        i += n;
    }
}
// The longest start of s of at most maxBytes bytes that ends between two characters.
inline std::string_view Utf8Prefix(std::string_view s, size_t maxBytes) {
    size_t end = 0;
    ForEachCodePoint(s, [&](char32_t, size_t at, size_t n) {
        if (at + n <= maxBytes) end = at + n;
    });
    return s.substr(0, end);
}
// Code points of a text; a byte that does not start a well-formed sequence is
// the Latin-1 character of its value, so no input is rejected.
std::u32string DecodeUtf8Lenient(std::string_view text);
// The same as UTF-8: valid sequences kept, every other byte as its Latin-1
// character (taggers that wrote Latin-1 under a UTF-8 flag).
std::string SanitizeUtf8(std::string_view bytes);

} // namespace zelvic::text
