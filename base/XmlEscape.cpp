#include "base/XmlEscape.h"

#include "base/Utf8.h"

namespace zelvic {

namespace {

// The characters of a text whose code points are the bytes of UTF-8, decoded;
// the text itself when it is not that.
std::u32string DecodeOnce(const std::u32string& chars) {
    std::string bytes;
    bytes.reserve(chars.size());
    for (char32_t c : chars) {
        if (c > 0xFF) return chars;
        bytes.push_back(static_cast<char>(c));
    }
    std::u32string decoded = text::DecodeUtf8Lenient(bytes);
    // Lenient decoding maps bad bytes to themselves; only a clean decode counts.
    std::string check;
    for (char32_t c : decoded)
        text::AppendUtf8(check, c);
    return check == bytes ? decoded : chars;
}

} // namespace

std::string XmlEscape(std::string_view text, const TXmlEscapeOptions& options) {
    std::u32string chars = text::DecodeUtf8Lenient(text);
    if (options.DecodeUTF8) chars = DecodeOnce(chars);

    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char32_t c : chars) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '@':
            out += "&#64;";
            break;
        case '\\':
            out += options.DoubleBackslashes ? "\\\\" : "\\";
            break;
        case ' ':
            out += options.SpacesAsReferences ? "&#32;" : " ";
            break;
        default:
            if (c < 32) {
                if (options.KeepLineBreaks && (c == '\t' || c == '\n' || c == '\r'))
                    out += "&#" + std::to_string(static_cast<unsigned>(c)) + ";";
                break;
            }
            // A code point, not UTF-16 halves: a reference to a surrogate is not
            // well-formed XML and would make the whole file unreadable.
            if (c > 127)
                out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
            else
                out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

} // namespace zelvic
