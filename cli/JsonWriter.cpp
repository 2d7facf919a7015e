/*
 * Appends JSON to the caller's string as the calls come in. Each value and each key first passes
 * through Place, which writes the comma, line break and indent from the stack of open levels; Key
 * then sets a flag so that the value after it stays on the same line. All of this state lives in
 * the writer and none is read back from the string, which is why the caller may empty it between
 * calls. Begin and End calls must pair up, as the writer does not check them.
 */
#include "cli/JsonWriter.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace zelvic::cli {

namespace {

// The length of the well-formed UTF-8 sequence at s[i], or 0 when it is broken;
// then *skip is how many bytes the broken part takes (at least 1), so that a byte
// that cannot continue the sequence is read again as the start of the next one.
std::size_t Utf8Sequence(std::string_view s, std::size_t i, std::size_t* skip) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    // 0xC0 and 0xC1 could only begin overlong two-byte forms, so they count as broken, like a
    // continuation byte without a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // no overlong forms
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F; // nothing above U+10FFFF
    } else {
        *skip = 1;
        return 0;
    }
    // With E2 82 41 the lead asks for three bytes, 82 fits and 41 does not, so *skip is 2: one
    // replacement for E2 82, then 41 is read as "A". A text that ends too early fails the same
    // way.
    for (std::size_t k = 1; k < length; ++k) {
        const bool ok = i + k < s.size() && (k == 1 ? byte(i + k) >= low && byte(i + k) <= high
                                                    : byte(i + k) >= 0x80 && byte(i + k) <= 0xBF);
        if (!ok) {
            *skip = k;
            return 0;
        }
    }
    return length;
}

} // namespace

// Bytes that need no change are only passed over and later copied as one run; the run is written
// out when an escape or a replacement interrupts it, and at the end.
void TJsonWriter::AppendQuoted(std::string& out, std::string_view value) {
    out += '"';
    std::size_t plain = 0; // start of the bytes not yet copied
    for (std::size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 1, skip = 1;
        if (c >= 0x80) {
            length = Utf8Sequence(value, i, &skip);
            if (length) {
                i += length;
                continue;
            }
        }
        // The pending run goes out before its successor, or the order of the text would change.
        out.append(value.data() + plain, i - plain);
        if (c >= 0x80) {
            // U+FFFD in UTF-8, once for the whole broken part that skip covers.
            out += "\xEF\xBF\xBD";
            i += skip;
        } else {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default: {
                static const char kHex[] = "0123456789abcdef";
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            }
            }
            ++i;
        }
        // i is already past the replaced bytes, so the next run cannot copy them again.
        plain = i;
    }
    out.append(value.data() + plain, value.size() - plain);
    out += '"';
}

void TJsonWriter::Place() {
    // The separator was written ahead of the key, so its value needs none.
    if (FAfterKey) {
        FAfterKey = false;
        return;
    }
    if (FLevels.empty()) return;
    TLevel& level = FLevels.back();
    if (FCompact) {
        if (!level.Empty) FOut += ", ";
        level.Empty = false;
        return;
    }
    FOut += level.Empty ? "\n" : ",\n";
    level.Empty = false;
    // The open levels are counted, so a member two levels deep is indented by four blanks.
    FOut.append(2 * FLevels.size(), ' ');
}

void TJsonWriter::Open(char bracket) {
    Place();
    FOut += bracket;
    FLevels.push_back({});
}

void TJsonWriter::Close(char bracket) {
    // At least one level must be open here. The level is removed before the indent is written, so
    // the bracket lines up with the line that opened it; an empty level closes at once, as {} or
    // [].
    const bool empty = FLevels.back().Empty;
    FLevels.pop_back();
    if (!empty && !FCompact) {
        FOut += '\n';
        FOut.append(2 * FLevels.size(), ' ');
    }
    FOut += bracket;
}

void TJsonWriter::BeginObject() {
    Open('{');
}
void TJsonWriter::EndObject() {
    Close('}');
}
void TJsonWriter::BeginArray() {
    Open('[');
}
void TJsonWriter::EndArray() {
    Close(']');
}

void TJsonWriter::Key(std::string_view key) {
    Place();
    AppendQuoted(FOut, key);
    FOut += ": ";
    FAfterKey = true;
}

void TJsonWriter::String(std::string_view value) {
    Place();
    AppendQuoted(FOut, value);
}

void TJsonWriter::Bool(bool value) {
    Place();
    FOut += value ? "true" : "false";
}

void TJsonWriter::Int(std::int64_t value) {
    Place();
    // The longest 64-bit values take 20 characters, sign included. to_chars writes no final zero,
    // so the end comes from the pointer it returns.
    char buf[24];
    FOut.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

void TJsonWriter::UInt(std::uint64_t value) {
    Place();
    char buf[24];
    FOut.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

void TJsonWriter::Null() {
    Place();
    FOut += "null";
}

void TJsonWriter::Real(double value) {
    // The library writes NaN and the infinities as null, since JSON has no number for them.
    Place();
    // Rare (replay gain values): the library's own number format, so that the
    // output stays what it was.
    FOut += nlohmann::json(value).dump();
}

} // namespace zelvic::cli
