/*
 * Turns the bytes of an MP4 file into values and back, and tells from a key which kind of item it
 * stands for. No state is held here: the reader or stream passed in carries the position, so calls
 * must follow the order of the bytes. An item is read through FirstData, which walks its child
 * atoms and hands the first "data" body to DataPayload; WriteDataAtom builds the same layout for
 * writing. Keys are compared as UTF-8 text while the file holds four Latin-1 bytes, so
 * KeyFromBytes and KeyToBytes stand between the two.
 */
#include "audiofile/mp4/M4AHelper.h"

#include "tags/TextCodec.h"

#include <algorithm>

namespace zelvic {

namespace {

// The array comes in by reference, so its length N is deduced and a list can grow without a count
// to keep in step.
template <size_t N> bool InList(const std::string_view (&list)[N], std::string_view key) {
    return std::any_of(std::begin(list), std::end(list),
                       [&](std::string_view k) { return text::SameText(k, key); });
}

constexpr std::string_view kKnownAtoms[] = {"moov", "mvhd", "trak", "tkhd", "mdia",
                                            "minf", "dinf", "udta", "stbl", "meta"};
// A subset of kKnownAtoms: "mvhd", "tkhd" and "meta" are recorded but not descended into as plain
// containers.
constexpr std::string_view kContainerAtoms[] = {"moov", "trak", "mdia", "udta",
                                                "minf", "dinf", "stbl"};

// "tkey" is written as text by the conversion from the model, so it is read as
// text too.
constexpr std::string_view kTextAtoms[] = {
    "©nam", "muar", "tit3", "alba", "aART", "remx", "feat", "soal", "also", "soar", "arso", "sonm",
    "tiso", "biog", "orfn", "pref", "situ", "stud", "temp", "otit", "mlng", "pose", "sutr", "rely",
    "astt", "oyer", "agui", "tmed", "curl", "owne", "pron", "purl", "tipl", "tmcl", "soaa", "©cpy",
    "©day", "©ART", "©gen", "labl", "©alb", "©cmt", "©too", "©wrt", "furl", "aurl", "surl", "rurl",
    "burl", "orch", "cond", "lyrt", "olyr", "rnam", "©ope", "©url", "©enc", "mood", "ISRC", "cat#",
    "©grp", "©lyr", "puid", "qcf1", "qcf2", "qcf3", "qcf4", "qcf5", "q9ra", "tkey", "cprt", "rate"};
constexpr std::string_view kInt16Atoms[] = {"gnre", "obsc", "rtyp", "qual", "tmpo", "rati"};
constexpr std::string_view kTrackAtoms[] = {"trkn", "disk"};

} // namespace

uint64_t TM4AHelper::GetBytes(ByteReader& stream, size_t count) {
    uint64_t v = 0;
    // The bytes 01 02 give 0x0102, which is 258. A count above 8 reads eight bytes and leaves the
    // others in the stream.
    for (size_t i = 0; i < count && i < 8; ++i)
        v = (v << 8) | stream.U8();
    return v;
}

std::string TM4AHelper::GetString(ByteReader& stream, size_t count) {
    return text::Latin1ToUtf8(stream.Bytes(count));
}

std::string TM4AHelper::GetStringUTF8(ByteReader& stream, size_t count) {
    return text::SanitizeUtf8(stream.Bytes(count));
}

double TM4AHelper::GetFP16(ByteReader& stream) {
    const uint32_t whole = stream.U16BE();
    const uint32_t fraction = stream.U16BE();
    // The bytes 00 01 80 00 give 1 + 32768 / 65536 = 1.5.
    return whole + fraction / 65536.0;
}

void TM4AHelper::WriteAtomHeader(TQFDStream& stream, std::string_view name, uint32_t size) {
    stream.WriteU32BE(size);
    stream.Write(KeyToBytes(name));
}

void TM4AHelper::WriteBigEndian(TQFDStream& stream, uint32_t value) {
    stream.WriteU32BE(value);
}

void TM4AHelper::WriteBigEndian16Bit(TQFDStream& stream, uint16_t value) {
    // Shifting makes the order independent of the host: 0x1234 goes out as 12 34.
    const uint8_t b[2] = {uint8_t(value >> 8), uint8_t(value)};
    stream.Write(b, 2);
}

void TM4AHelper::WriteString(TQFDStream& stream, std::string_view s) {
    stream.Write(text::Utf8ToLatin1(s));
}

uint32_t TM4AHelper::ConvertCardinalToBigEndian(uint32_t v) {
    // Swaps on every host, whatever its own byte order: 0x11223344 becomes 0x44332211.
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

std::string TM4AHelper::KeyFromBytes(std::string_view bytes) {
    return text::Latin1ToUtf8(bytes);
}

std::string TM4AHelper::KeyToBytes(std::string_view key) {
    std::string bytes = text::Utf8ToLatin1(key);
    // The length is set after the conversion, because "©nam" takes five bytes in UTF-8 and four in
    // Latin-1; cutting first would lose the "m".
    bytes.resize(4, ' ');
    return bytes;
}

bool TM4AHelper::IsKnownAtom(std::string_view name) {
    return InList(kKnownAtoms, name);
}
bool TM4AHelper::IsContainerAtom(std::string_view name) {
    return InList(kContainerAtoms, name);
}
bool TM4AHelper::IsTextAtom(std::string_view key) {
    return InList(kTextAtoms, key);
}
bool TM4AHelper::IsInteger16Atom(std::string_view key) {
    return InList(kInt16Atoms, key);
}
bool TM4AHelper::IsTrackAtom(std::string_view key) {
    return InList(kTrackAtoms, key);
}
bool TM4AHelper::IsBooleanAtom(std::string_view key) {
    return text::SameText(key, "cpil");
}
bool TM4AHelper::IsPictureAtom(std::string_view key) {
    return text::SameText(key, "covr");
}
bool TM4AHelper::IsCustomAtom(std::string_view key) {
    return key == "----";
}

// Every text is marked UTF-8: a reader skips an item it does not know whose
// data says "implicit" (mutagen drops "rate" then).
uint32_t TM4AHelper::GetFlagsForTextAtom(std::string_view) {
    return 1;
}

// The result is a view and not a copy, so the bytes behind the reader must outlive it.
std::string_view TM4AHelper::DataPayload(ByteReader& body, uint32_t& type) {
    type = body.U32BE() & 0xFFFFFFu;
    body.Skip(4);
    return body.Rest();
}

bool TM4AHelper::FirstData(ByteReader& item, std::string_view& payload, uint32_t& type) {
    bool found = false;
    ForEachAtom(item, [&](std::string_view name, ByteReader& body) {
        // The walk cannot be stopped from inside the callback, so later atoms are passed over by
        // the flag. Without a "data" atom, payload and type keep what the caller had in them.
        if (found || name != "data") return;
        found = true;
        payload = DataPayload(body, type);
    });
    return found;
}

void TM4AHelper::WriteDataAtom(TQFDStream& stream, uint32_t type, std::string_view payload) {
    // 16 is the 8-byte header plus the type and locale words, so a payload of 5 bytes makes an
    // atom of 21.
    WriteAtomHeader(stream, "data", static_cast<uint32_t>(16 + payload.size()));
    stream.WriteU32BE(type);
    stream.WriteU32BE(0);
    stream.Write(payload);
}

uint32_t TM4AHelper::GetFlagsForInt16Atom(std::string_view key) {
    return text::SameText(key, "tmpo") ? 21 : 0;
}

} // namespace zelvic
