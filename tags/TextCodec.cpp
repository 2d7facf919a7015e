/*
 * Converts tag text between Latin-1, UTF-16 and UTF-8 and offers small string operations on the
 * result. Decoding builds UTF-8 from bytes or code units, while encoding and measuring walk the
 * text with ForEachCodePoint. The functions keep no state and return new strings or plain values,
 * so they can be called in any order.
 */
#include "tags/TextCodec.h"

#include "base/XmlEscape.h"

#include <charconv>

namespace zelvic::text {

namespace {

// Takes an unsigned char because bytes of multi-byte UTF-8 characters are 0x80 and up; as signed
// values they would be negative and get trimmed.
bool IsTrimmed(unsigned char c) {
    return c <= ' ';
}

} // namespace

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // Two bytes are enough up to U+00FF: 0xE9 becomes C3 A9, the top two bits going into
            // the first byte and the low six into the second.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

bool IsLatin1(std::string_view utf8) {
    bool ok = true;
    ForEachCodePoint(utf8, [&](char32_t cp, size_t, size_t) {
        if (cp > 0xFF) ok = false;
    });
    return ok;
}

std::string Utf8ToLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    ForEachCodePoint(utf8, [&](char32_t cp, size_t, size_t) {
        out += cp <= 0xFF ? static_cast<char>(cp) : '?';
    });
    return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    const size_t units = bytes.size() / 2;
    auto unit = [&](size_t k) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[2 * k]);
        const auto b = static_cast<unsigned char>(bytes[2 * k + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (size_t k = 0; k < units; ++k) {
        const char16_t u = unit(k);
        // A high surrogate counts only together with a low one behind it. If the next unit is
        // something else, only this one is replaced and the next is decoded on its own.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const char16_t lo = unit(k + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (lo - 0xDC00));
                ++k;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    return out;
}

std::string Utf8ToUtf16LE(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    auto put = [&](char32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    };
    ForEachCodePoint(utf8, [&](char32_t cp, size_t, size_t) {
        if (cp >= 0x10000) {
            // The reverse of the pairing in Utf16ToUtf8: U+1F600 leaves 0xF600, whose upper ten
            // bits give D83D and lower ten DE00. No byte order mark is written.
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    });
    return out;
}

size_t Utf16Length(std::string_view utf8) {
    size_t n = 0;
    ForEachCodePoint(utf8, [&](char32_t cp, size_t, size_t) { n += cp >= 0x10000 ? 2 : 1; });
    return n;
}

std::string Trim(std::string_view s) {
    return TrimRight(TrimLeft(s));
}

std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsTrimmed(static_cast<unsigned char>(s[b])))
        ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsTrimmed(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(0, e));
}

bool ContainsText(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    std::string out;
    // An empty pattern matches everywhere without advancing, so the loop below would never end.
    if (from.empty()) return std::string(s);
    size_t i = 0;
    // The search resumes behind each match and never looks at inserted text, so replacing "aa" by
    // "b" in "aaa" gives "ba".
    for (size_t hit; (hit = s.find(from, i)) != std::string_view::npos; i = hit + from.size()) {
        out.append(s.substr(i, hit - i));
        out.append(to);
    }
    out.append(s.substr(i));
    return out;
}

std::string RemoveChar(std::string_view s, char c) {
    std::string out;
    out.reserve(s.size());
    for (const char x : s)
        if (x != c) out += x;
    return out;
}

bool TryStrToInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    size_t i = 0;
    // std::from_chars does not accept a leading plus, so it is skipped here.
    if (s[0] == '+') i = 1;
    const char* first = s.data() + i;
    const char* last = s.data() + s.size();
    if (first == last || *first == '+') return false;
    int v = 0;
    const auto r = std::from_chars(first, last, v);
    // Overflow is reported in ec, and trailing characters as in "12a" leave ptr short of the end.
    // Either way out keeps its old value.
    if (r.ec != std::errc() || r.ptr != last) return false;
    out = v;
    return true;
}

int StrToIntDef(std::string_view s, int def) {
    int v;
    return TryStrToInt(s, v) ? v : def;
}

std::string XmlEscape(std::string_view s) {
    return zelvic::XmlEscape(s);
}

} // namespace zelvic::text
