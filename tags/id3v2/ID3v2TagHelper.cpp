/*
 * Sorts ID3v2 frame keys by searching constant tables, and moves text between the UTF-8 used in
 * memory and the encodings of frame bodies. For writing, WriteEncoding picks one encoding, which
 * then goes unchanged to EncodedLength and to the write methods so that the computed size and the
 * written bytes agree. For reading, EncodingFromByte interprets the encoding byte, and
 * ReadTerminated and ReadText then move one ByteReader through the body in field order. Genre
 * references and copy quality are turned into words separately from this. Nothing is remembered
 * between calls; the only shared data are the constant tables.
 */
#include "tags/id3v2/ID3v2TagHelper.h"

#include "tags/GenreObject.h"
#include "tags/TextCodec.h"

#include <algorithm>

namespace zelvic {

namespace {

using Keys = std::initializer_list<std::string_view>;

// The identifiers a tag may carry, in their customary order.
constexpr std::array<std::string_view, 85> kValidFrameIDs = {
    "AENC", "ASPI", "APIC", "COMM", "COMR", "ENCR", "EQU2", "ETCO", "GEOB", "GRID", "LINK",
    "MCDI", "MLLT", "OWNE", "PRIV", "PCNT", "POPM", "POSS", "RBUF", "RVA2", "RVRB", "SEEK",
    "SIGN", "SYLT", "SYTC", "TALB", "TBPM", "TCOM", "TCON", "TCOP", "TDEN", "TDLY", "TDOR",
    "TDRC", "TDRL", "TDTG", "TENC", "TEXT", "TFLT", "TIPL", "TIT1", "TIT2", "TIT3", "TKEY",
    "TLAN", "TLEN", "TMCL", "TMED", "TMOO", "TOAL", "TOFN", "TOLY", "TOPE", "TOWN", "TPE1",
    "TPE2", "TPE3", "TPE4", "TPOS", "TPRO", "TPUB", "TRCK", "TRSN", "TRSO", "TSOA", "TSOP",
    "TSOT", "TSRC", "TSSE", "TSST", "TSTU", "TXXX", "TYER", "UFID", "USER", "USLT", "WCOM",
    "WCOP", "WOAF", "WOAR", "WOAS", "WORS", "WPAY", "WPUB", "WXXX"};

constexpr std::array<std::string_view, 25> kID3v22TextFrames = {
    "TT1", "TT2", "TT3", "TP1", "TP2", "TP3", "TP4", "TCM", "TXT", "TCO", "TAL", "TYE", "TPA",
    "TRK", "TMT", "TBP", "TCR", "TPB", "TEN", "TOF", "TOT", "TOA", "TOL", "TOR", "TCP"};

// TXXX is left out because it carries a description besides its value. TCMP and TSO2 are text
// frames here but missing from kValidFrameIDs, so IsID3v2TextFrame and IsKnownFrameID can answer
// differently for one key.
constexpr std::array<std::string_view, 50> kTextFrames = {
    "TALB", "TBPM", "TCOM", "TCON", "TCOP", "TCMP", "TDEN", "TDLY", "TDOR", "TDRC", "TDRL", "TDTG",
    "TENC", "TEXT", "TFLT", "TIPL", "TIT1", "TIT2", "TIT3", "TKEY", "TLAN", "TLEN", "TMCL", "TMED",
    "TMOO", "TOAL", "TOFN", "TOLY", "TOPE", "TOWN", "TPE1", "TPE2", "TPE3", "TPE4", "TPOS", "TPRO",
    "TPUB", "TRCK", "TRSN", "TRSO", "TSOA", "TSOP", "TSOT", "TSRC", "TSSE", "TSST", "TSO2", "TSTU"};

// WXXX is absent, as it has a description and is indexed by the iterator as a kind of its own.
constexpr std::array<std::string_view, 8> kWebFrames = {"WCOM", "WCOP", "WOAF", "WOAR",
                                                        "WOAS", "WORS", "WPAY", "WPUB"};

constexpr std::array<std::string_view, 26> kFastloadFrames = {
    "AENC", "ASPI", "COMR", "ENCR", "EQU2", "ETCO", "GEOB", "GRID", "LINK",
    "MCDI", "MLLT", "OWNE", "PRIV", "PCNT", "POSS", "RBUF", "RVA2", "RVRB",
    "SEEK", "SIGN", "SYLT", "SYTC", "UFID", "USLT", "USER"};

struct KeyPair {
    std::string_view from, to;
};
// TYE goes straight to TDRC rather than TYER, and TDRC is where JoinID3v23Date looks for a
// four-digit year.
constexpr std::array<KeyPair, 27> kID3v22Keys = {{
    {"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TP1", "TPE1"}, {"TP2", "TPE2"},
    {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TCM", "TCOM"}, {"TXT", "TEXT"}, {"TCO", "TCON"},
    {"TAL", "TALB"}, {"TYE", "TDRC"}, {"TPA", "TPOS"}, {"TRK", "TRCK"}, {"TMT", "TMED"},
    {"TBP", "TBPM"}, {"TCR", "TCOP"}, {"TPB", "TPUB"}, {"TEN", "TENC"}, {"TSS", "TSST"},
    {"TOF", "TOFN"}, {"TOT", "TOAL"}, {"TOA", "TOPE"}, {"TOL", "TOLY"}, {"TOR", "TDOR"},
    {"TCP", "TXXX"}, {"PIC", "APIC"},
}};

// The comparison is exact and case-sensitive, so "talb" does not match "TALB".
template <size_t N> bool In(const std::array<std::string_view, N>& table, std::string_view key) {
    return std::find(table.begin(), table.end(), key) != table.end();
}

} // namespace

bool TID3v2TagHelper::IsValidID3v2Key(std::string_view key) {
    if (key.size() != 4) return false;
    for (const char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

bool TID3v2TagHelper::IsID3v22TextFrame(std::string_view key) {
    return In(kID3v22TextFrames, key);
}
bool TID3v2TagHelper::IsID3v2TextFrame(std::string_view key) {
    return In(kTextFrames, key);
}
bool TID3v2TagHelper::IsID3v2WebFrame(std::string_view key) {
    return In(kWebFrames, key);
}
bool TID3v2TagHelper::IsFastloadFrame(std::string_view key) {
    return In(kFastloadFrames, key);
}
bool TID3v2TagHelper::IsKnownFrameID(std::string_view key) {
    return In(kValidFrameIDs, key);
}

// Only the first character counts; length and the other characters are left to IsValidID3v2Key.
bool TID3v2TagHelper::IsExperimentalFrame(std::string_view key) {
    return !key.empty() && (key[0] == 'X' || key[0] == 'Y' || key[0] == 'Z');
}

// Replaces whatever the list held before, so repeated calls do not pile up entries.
void TID3v2TagHelper::PopulateFrameList(std::vector<std::string>& list) {
    list.assign(kValidFrameIDs.begin(), kValidFrameIDs.end());
}

// The caller has to handle "": "PIC" gives "APIC", but "COM" has no row here and gives an empty
// key.
std::string TID3v2TagHelper::ConvertID3v22Key(std::string_view key) {
    for (const KeyPair& p : kID3v22Keys)
        if (p.from == key) return std::string(p.to);
    return {};
}

TID3v2TextEncoding TID3v2TagHelper::EncodingFromByte(uint8_t b) {
    return b == 0 ? teLatin1 : b == 1 ? teUTF16 : b == 3 ? teUTF8 : teUnknown;
}

// All texts of a frame that share one encoding byte belong in one call, since a single text
// outside Latin-1 moves the whole set to UTF-16.
TID3v2TextEncoding TID3v2TagHelper::WriteEncoding(bool unicodeWanted,
                                                  std::initializer_list<std::string_view> texts) {
    if (unicodeWanted) return teUTF16;
    for (const std::string_view t : texts)
        if (!text::IsLatin1(t)) return teUTF16;
    return teLatin1;
}

void TID3v2TagHelper::WriteEncodedString(TQFDStream& stream, std::string_view value,
                                         TID3v2TextEncoding encoding) {
    switch (encoding) {
    case teLatin1:
        stream.Write(text::Utf8ToLatin1(value));
        break;
    case teUTF16:
        // The mark is written even for an empty value, and DecodeUTF16WithMark returns nothing
        // without it. EncodedLength counts these two bytes as well.
        stream.Write("\xFF\xFE", 2);
        stream.Write(text::Utf8ToUtf16LE(value));
        break;
    case teUTF8:
        stream.Write(value);
        break;
    default:
        break;
    }
}

void TID3v2TagHelper::WriteEncodedStringNullterminated(TQFDStream& stream, std::string_view value,
                                                       TID3v2TextEncoding encoding) {
    WriteEncodedString(stream, value, encoding);
    // The terminator is as wide as one unit of the encoding. teUnknown gets neither text nor
    // terminator, matching the length 0 from EncodedLength.
    if (encoding == teLatin1 || encoding == teUTF8) stream.WriteByte(0);
    if (encoding == teUTF16) stream.WriteZeros(2);
}

// Must stay in step with the two write methods. For "Aé" with a terminator, Latin-1 takes 2 + 1 =
// 3 bytes, UTF-8 takes 3 + 1 = 4, and UTF-16 takes 2 * 2 + 2 for the mark + 2 = 8.
int64_t TID3v2TagHelper::EncodedLength(std::string_view value, TID3v2TextEncoding encoding,
                                       bool terminated) {
    switch (encoding) {
    case teLatin1: {
        int64_t n = 0;
        // Counts code points because value is UTF-8, where "é" fills two bytes but needs only one
        // in Latin-1.
        text::ForEachCodePoint(value, [&](char32_t, size_t, size_t) { ++n; });
        return n + (terminated ? 1 : 0);
    }
    case teUTF16:
        return 2 * static_cast<int64_t>(text::Utf16Length(value)) + 2 + (terminated ? 2 : 0);
    case teUTF8:
        return static_cast<int64_t>(value.size()) + (terminated ? 1 : 0);
    default:
        return 0;
    }
}

std::string TID3v2TagHelper::DecodeUTF16WithMark(std::string_view bytes) {
    if (bytes.size() < 2) return {};
    const auto a = static_cast<unsigned char>(bytes[0]), b = static_cast<unsigned char>(bytes[1]);
    // Big-endian text is rare but valid; it is decoded whole rather than
    // keeping only the low bytes.
    bool bigEndian;
    if (a == 0xFF && b == 0xFE)
        bigEndian = false;
    else if (a == 0xFE && b == 0xFF)
        bigEndian = true;
    else
        return {};
    // Several values of version 2.4 are separated by a zero unit and each may
    // carry its own mark, which is dropped (and obeyed).
    std::string out;
    size_t start = 2;
    // Steps by whole units, so the low and high zero bytes of two neighbouring characters are not
    // mistaken for a separator. The test works in either byte order.
    for (size_t k = 2; k + 1 < bytes.size(); k += 2) {
        if (bytes[k] != 0 || bytes[k + 1] != 0) continue;
        out += text::Utf16ToUtf8(bytes.substr(start, k - start), bigEndian);
        // A terminator at the end of the data also adds a zero: FF FE 41 00 00 00 becomes "A"
        // followed by '\0'. Callers that split the values must expect an empty last one.
        out += '\0';
        start = k + 2;
        if (start + 1 < bytes.size()) {
            const auto c = static_cast<unsigned char>(bytes[start]);
            const auto d = static_cast<unsigned char>(bytes[start + 1]);
            if ((c == 0xFF && d == 0xFE) || (c == 0xFE && d == 0xFF)) {
                bigEndian = c == 0xFE;
                start += 2;
                // Together with the loop's own step this puts k at the new start, just behind the
                // mark.
                k += 2;
            }
        }
    }
    // The last value has no separator behind it, so the loop has not added it yet.
    if (start < bytes.size()) out += text::Utf16ToUtf8(bytes.substr(start), bigEndian);
    return out;
}

std::string TID3v2TagHelper::ReadText(ByteReader& r, uint64_t count, TID3v2TextEncoding encoding) {
    const std::string_view raw = r.Bytes(count);
    switch (encoding) {
    case teLatin1:
        return text::Latin1ToUtf8(raw);
    case teUTF16:
        return DecodeUTF16WithMark(raw);
    case teUTF8:
        return text::SanitizeUtf8(raw);
    default:
        return {};
    }
}

// Without a zero byte the whole rest is the text and the reader ends up at the end. The result is
// a view, valid only as long as the bytes it points to.
std::string_view TID3v2TagHelper::ReadTerminatedBytes(ByteReader& r) {
    const std::string_view rest = r.Peek(r.Remaining());
    const size_t zero = rest.find('\0');
    if (zero == std::string_view::npos) {
        r.Skip(rest.size());
        return rest;
    }
    r.Skip(zero + 1);
    return rest.substr(0, zero);
}

// An unknown encoding is read as Latin-1 up to one zero byte, whereas ReadText returns "" for it.
std::string TID3v2TagHelper::ReadTerminated(ByteReader& r, TID3v2TextEncoding encoding) {
    if (encoding != teUTF16) {
        const std::string_view raw = ReadTerminatedBytes(r);
        return encoding == teUTF8 ? text::SanitizeUtf8(raw) : text::Latin1ToUtf8(raw);
    }
    const size_t start = r.Position();
    size_t end = start;
    bool terminated = false;
    while (r.CanRead(2)) {
        if (r.U16LE() == 0) {
            terminated = true;
            break;
        }
        // Advances only after a non-zero unit, so end stays in front of the terminator while the
        // reader has passed it. For FF FE 41 00 00 00, end is start + 4 and the reader stands at
        // start + 6.
        end += 2;
    }
    if (!terminated) {
        // Takes in a leftover odd byte too, so that the next read does not begin in the middle of
        // a unit.
        r.Skip(r.Remaining());
        end = r.Position();
    }
    return DecodeUTF16WithMark(
        std::string_view(reinterpret_cast<const char*>(r.Data()) + start, end - start));
}

std::string TID3v2TagHelper::UnsynchronizeData(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        out += data[i];
        // Drops one zero per 0xFF: FF 00 00 becomes FF 00. The bounds test keeps an 0xFF that is
        // the last byte.
        if (static_cast<unsigned char>(data[i]) == 0xFF && i + 1 < data.size() && data[i + 1] == 0)
            ++i;
    }
    return out;
}

std::string TID3v2TagHelper::GenreReference(const std::string& ref) {
    if (ref == "RX") return "Remix";
    if (ref == "CR") return "Cover";
    int n;
    // all_of is true for an empty string, hence the separate test. Requiring digits keeps signed
    // text such as "-1" unchanged, and a number too large for int is returned as it stands.
    if (ref.empty() ||
        !std::all_of(ref.begin(), ref.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        !text::TryStrToInt(ref, n))
        return ref;
    return TGenreObject::GetGenre(n);
}

// "(17)Hard (live)" first yields "Rock, ", then the rest is appended, and trimming the last
// separator leaves "Rock, Hard (live)".
std::string TID3v2TagHelper::TranslateGenre(const std::string& value) {
    if (value.empty() || value[0] != '(') return text::Trim(value);
    std::string result;
    std::string rest = value;
    // References are only taken while the text starts with one, so that a name
    // with parentheses after them ("(17)Hard (live)") stays whole.
    while (!rest.empty() && rest[0] == '(') {
        rest.erase(0, 1);
        const size_t close = rest.find(')');
        // An unclosed bracket makes the remainder a plain name: "(Live" gives "Live".
        if (close == std::string::npos) {
            result += rest + ", ";
            rest.clear();
            break;
        }
        result += GenreReference(rest.substr(0, close)) + ", ";
        rest.erase(0, close + 1);
    }
    if (!rest.empty()) {
        // A name that only repeats the reference is not listed twice: "(17)Rock" gives "Rock", not
        // "Rock, Rock".
        if (text::Trim(rest) == text::Trim(text::RemoveChar(result, ',')))
            result = rest;
        else
            result += rest + ", ";
    }
    result = text::Trim(result);
    // Each part was added with ", " behind it; the trim removes the space and this the comma.
    if (!result.empty() && result.back() == ',') result.pop_back();
    return text::Trim(result);
}

namespace {
constexpr std::string_view kQualityWords[] = {"Poor copy", "Fair copy", "Good copy",
                                              "Very good copy", "Excellent copy"};
}

// Quality counts from 1 and the array from 0, so the range test must come before the index.
std::string_view TID3v2TagHelper::QualityText(int32_t quality) {
    return quality >= 1 && quality <= 5 ? kQualityWords[quality - 1] : std::string_view();
}

// Inverse of QualityText. The words must match exactly, including case, so "good copy" gives 0.
int32_t TID3v2TagHelper::QualityFromText(std::string_view text) {
    for (int32_t i = 0; i < 5; ++i)
        if (text == kQualityWords[i]) return i + 1;
    return 0;
}

} // namespace zelvic
