/*
 * Converts ASF attribute values between their stored bytes and the text, numbers, booleans and
 * pictures the program works with. An attribute holds its bytes as stored, and the data type
 * decides how the getters read them and how SetStringValue encodes new ones. Picture and user text
 * values are binary layouts of their own, parsed from those bytes on request. Parsing gives
 * nothing when a needed part is missing, while the number getters make do with the bytes there
 * are.
 */
#include "tags/asf/ASFAttribute.h"

#include "tags/ByteReader.h"
#include "tags/TextCodec.h"
#include "tags/asf/ASFGuid.h"

#include <charconv>

namespace zelvic {

namespace {

// Stored type numbers of the file, indexed by the program's data type.
constexpr uint16_t kStoredOfDataType[] = {3, 0, 1, 2, 4, 5, 6};
// The inverse of the table above: adtDWord (0) is stored as 3, and entry 3 here is adtDWord. A
// change to one table needs the matching change in the other.
constexpr uint16_t kDataTypeOfStored[] = {adtString, adtBinary, adtBool, adtDWord,
                                          adtQWord,  adtWord,   adtGUID};

std::string LittleEndian(uint64_t v, size_t bytes) {
    std::string out(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// The UTF-16 text up to the next zero character (which is passed over); nothing
// when the value ends first.
std::optional<std::string> ZeroEndedText(ByteReader& r) {
    const std::string_view rest = r.Peek(r.Remaining());
    // Steps by whole characters, so zero bytes of two neighbours are not taken for the end: in 41
    // 00 00 01 the zeros at 1 and 2 belong to different characters.
    for (size_t i = 0; i + 1 < rest.size(); i += 2) {
        if (rest[i] == 0 && rest[i + 1] == 0) {
            r.Skip(i + 2);
            return text::Utf16ToUtf8(rest.substr(0, i), false);
        }
    }
    return std::nullopt;
}

bool ParseUnsigned(std::string_view s, uint64_t& out) {
    const std::string t = text::Trim(s);
    const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    // The whole trimmed text must be a number: " 12 " gives 12, but "12x" and "-1" fail. "12x"
    // still leaves 12 in out, so callers must look at the result first.
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && !t.empty();
}

} // namespace

uint16_t DataTypeOfStored(uint16_t stored) {
    // An unlisted type such as 7 becomes 0x107, and StoredTypeOf takes the base off again to write
    // 7.
    return stored < std::size(kDataTypeOfStored) ? kDataTypeOfStored[stored]
                                                 : static_cast<uint16_t>(kUnknownTypeBase + stored);
}

uint16_t StoredTypeOf(uint16_t dataType) {
    if (dataType < std::size(kStoredOfDataType)) return kStoredOfDataType[dataType];
    return static_cast<uint16_t>(dataType - kUnknownTypeBase);
}

std::string EncodeASFString(std::string_view utf8) {
    std::string out = text::Utf8ToUtf16LE(utf8);
    out.append(2, '\0');
    return out;
}

std::string DecodeASFString(std::string_view stored) {
    size_t n = stored.size() & ~size_t{1};
    // Takes off zero characters in pairs from the end; zero characters inside the text stay.
    while (n >= 2 && stored[n - 1] == 0 && stored[n - 2] == 0)
        n -= 2;
    return text::Utf16ToUtf8(stored.substr(0, n), false);
}

std::optional<TASFPicture> TASFPicture::Parse(std::string_view value) {
    ByteReader r(value);
    TASFPicture p;
    p.PictureType = r.U8();
    const uint32_t size = r.U32LE();
    if (r.Failed()) return std::nullopt;
    auto mime = ZeroEndedText(r);
    if (!mime) return std::nullopt;
    auto description = ZeroEndedText(r);
    // The length stands before the two texts, so it can be compared with what is left only once
    // both are read.
    if (!description || size > r.Remaining()) return std::nullopt;
    p.MIMEType = std::move(*mime);
    p.Description = std::move(*description);
    p.Data = std::string(r.Bytes(size));
    return p;
}

std::string TASFPicture::Render() const {
    std::string out(1, static_cast<char>(PictureType));
    out += LittleEndian(Data.size(), 4);
    out += EncodeASFString(MIMEType);
    out += EncodeASFString(Description);
    out += Data;
    return out;
}

std::optional<TASFUserText> TASFUserText::Parse(std::string_view value) {
    ByteReader r(value);
    auto description = ZeroEndedText(r);
    if (!description) return std::nullopt;
    // Some writers leave off the last zero character.
    auto content = ZeroEndedText(r);
    TASFUserText t;
    t.Description = std::move(*description);
    // A failed ZeroEndedText passes over nothing, so Rest still starts at the first character of
    // the text.
    t.Text = content ? std::move(*content) : DecodeASFString(r.Rest());
    return t;
}

std::string TASFUserText::Render() const {
    return EncodeASFString(Description) + EncodeASFString(Text);
}

TASFAttribute::TASFAttribute(std::string name, uint16_t dataType, std::string_view stringValue)
    : FName(std::move(name)), FType(dataType) {
    // Relies on FType being set already, since the type selects the encoding.
    SetStringValue(stringValue);
}

TASFAttribute TASFAttribute::Stored(std::string_view storedName, uint16_t storedType,
                                    std::string_view value, TASFPlace place, uint16_t stream,
                                    uint16_t language) {
    TASFAttribute a;
    a.FName = DecodeASFString(storedName);
    a.FStoredName = std::string(storedName);
    a.FType = DataTypeOfStored(storedType);
    a.FValue = std::string(value);
    a.Place = place;
    a.Stream = stream;
    a.Language = language;
    return a;
}

TASFAttribute TASFAttribute::FromPicture(const TASFPicture& picture) {
    TASFAttribute a;
    a.FName = "WM/Picture";
    a.FType = adtBinary;
    a.FValue = picture.Render();
    return a;
}

void TASFAttribute::SetName(std::string name) {
    FName = std::move(name);
    // With the stored form gone, the header writer encodes the new name instead of repeating the
    // old bytes.
    FStoredName.clear();
}

void TASFAttribute::SetDataType(uint16_t dataType) {
    // The text must be read before the type changes, as the old bytes make sense only under the
    // old type. A DWord 5 becomes the string "5"; the string "abc" becomes the DWord 0. Changing
    // to binary or GUID leaves the bytes alone.
    const std::string value = StringValue();
    FType = dataType;
    SetStringValue(value);
}

uint64_t TASFAttribute::Number(size_t bytes) const {
    uint64_t v = 0;
    // A value shorter than asked for counts as if filled up with zeros: the single byte 05 reads
    // as 5.
    for (size_t i = 0; i < bytes && i < FValue.size(); ++i)
        v |= uint64_t(static_cast<uint8_t>(FValue[i])) << (8 * i);
    return v;
}

bool TASFAttribute::BoolValue() const {
    // One nonzero byte is enough, so the two-byte and four-byte forms read alike.
    return FValue.find_first_not_of('\0') != std::string::npos;
}

std::string TASFAttribute::StringValue() const {
    switch (FType) {
    case adtString:
        return DecodeASFString(FValue);
    case adtDWord:
        return std::to_string(DWordValue());
    case adtQWord:
        return std::to_string(QWordValue());
    case adtWord:
        return std::to_string(Number(2));
    case adtBool:
        return BoolValue() ? "1" : "0";
    case adtGUID:
        return GuidToText(FValue);
    default:
        return {};
    }
}

void TASFAttribute::SetStringValue(std::string_view value) {
    uint64_t n = 0;
    const bool number = ParseUnsigned(value, n);
    switch (FType) {
    case adtString:
        FValue = EncodeASFString(value);
        break;
    case adtDWord:
        FValue = LittleEndian(number ? n : 0, 4);
        break;
    case adtQWord:
        FValue = LittleEndian(number ? n : 0, 8);
        break;
    case adtWord:
        FValue = LittleEndian(number ? n : 0, 2);
        break;
    case adtBool:
        // Stores 1 for each nonzero number, so "2" reads back as "1".
        FValue = LittleEndian((number && n != 0) || text::SameText(text::Trim(value), "true"), 4);
        break;
    default:
        break;
    }
}

std::optional<TASFPicture> TASFAttribute::Picture() const {
    if (FType != adtBinary || !text::SameText(FName, "WM/Picture")) return std::nullopt;
    return TASFPicture::Parse(FValue);
}

std::optional<TASFUserText> TASFAttribute::UserText() const {
    if (FType != adtBinary || !text::SameText(FName, "WM/Text")) return std::nullopt;
    return TASFUserText::Parse(FValue);
}

} // namespace zelvic
