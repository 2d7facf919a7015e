#pragma once

#include "base/Ascii.h"
#include "base/Utf8.h"

#include <cstddef>
#include <string>
#include <string_view>

// Conversions between the encodings found in tags and the UTF-8 std::string the
// rest of the program uses, and the small text operations every tag format needs.
namespace zelvic::text {

// Each byte is one character U+0000..U+00FF.
std::string Latin1ToUtf8(std::string_view bytes);
// True when every character fits a single Latin-1 byte.
bool IsLatin1(std::string_view utf8);
// Characters beyond U+00FF become '?'; callers that must not lose text check
// IsLatin1 first.
std::string Utf8ToLatin1(std::string_view utf8);

// UTF-16 code units to UTF-8 (an odd last byte is ignored; unpaired surrogates
// become U+FFFD).
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);
std::string Utf8ToUtf16LE(std::string_view utf8);
// Number of UTF-16 code units the text needs.
size_t Utf16Length(std::string_view utf8);

// Blanks and control characters (codes up to 32) are trimmed, as in tags.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

bool ContainsText(std::string_view haystack, std::string_view needle);
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);
std::string RemoveChar(std::string_view s, char c);

// Plain decimal conversion: optional sign, digits only, within 32 bits.
bool TryStrToInt(std::string_view s, int& out);
int StrToIntDef(std::string_view s, int def);

// Escaping for the XML lines the tag classes render: the program's one XML
// escaping routine.
std::string XmlEscape(std::string_view s);

} // namespace zelvic::text
