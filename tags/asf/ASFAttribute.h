#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvic {

// The data types of an attribute as the program numbers them. The file numbers
// them differently (StoredType); a stored type this reader does not know is
// kept as kUnknownTypeBase + its number and written back unchanged.
enum TASFDataType : uint16_t {
    adtDWord = 0,
    adtString = 1,
    adtBinary = 2,
    adtBool = 3,
    adtQWord = 4,
    adtWord = 5,
    adtGUID = 6,
};
inline constexpr uint16_t kUnknownTypeBase = 0x100;

// The data type of a stored type number, and back.
uint16_t DataTypeOfStored(uint16_t stored);
uint16_t StoredTypeOf(uint16_t dataType);

// The object of the header an attribute was read from; New for one added since.
enum class TASFPlace : uint8_t { New, ContentDescription, ExtendedContent, Metadata, Library };

// The picture of a "WM/Picture" attribute.
struct TASFPicture {
    std::string MIMEType;
    uint8_t PictureType = 0;
    std::string Description;
    std::string Data;

    // The attribute value: picture type, data length, MIME type and description
    // (UTF-16, each ending in a zero character), data. Nothing when the value is
    // cut short or claims more data than it holds.
    static std::optional<TASFPicture> Parse(std::string_view value);
    std::string Render() const;
};

// The user text of a "WM/Text" attribute: two UTF-16 texts, each ending in a
// zero character.
struct TASFUserText {
    std::string Description;
    std::string Text;

    static std::optional<TASFUserText> Parse(std::string_view value);
    std::string Render() const;
};

// One ASF attribute: a name, a data type and a value. The value is kept as the
// file stores it, so that an attribute nobody changed is written back byte for
// byte; the typed getters read it, SetStringValue encodes into it.
class TASFAttribute {
  public:
    TASFAttribute() = default;
    TASFAttribute(std::string name, uint16_t dataType, std::string_view stringValue);
    // As read from the file: name and value bytes as stored.
    static TASFAttribute Stored(std::string_view storedName, uint16_t storedType,
                                std::string_view value, TASFPlace place, uint16_t stream,
                                uint16_t language);
    // A "WM/Picture" attribute holding picture.
    static TASFAttribute FromPicture(const TASFPicture& picture);

    const std::string& Name() const { return FName; }
    void SetName(std::string name);
    uint16_t DataType() const { return FType; }
    // The current string value is kept, encoded for the new type.
    void SetDataType(uint16_t dataType);

    // Strings as they are (trailing zero characters left off); numbers in
    // decimal; booleans as 1 or 0; GUIDs as text; binary values as "".
    std::string StringValue() const;
    // Strings are stored as given; numbers and booleans from decimal text (0 for
    // text that is not a number; "true" is a true boolean); binary and GUID
    // values are left as they are.
    void SetStringValue(std::string_view value);
    // The little-endian number the value starts with (as much of it as there is).
    uint32_t DWordValue() const { return static_cast<uint32_t>(Number(4)); }
    uint64_t QWordValue() const { return Number(8); }
    bool BoolValue() const;
    std::optional<TASFPicture> Picture() const;
    std::optional<TASFUserText> UserText() const;

    // The value bytes as stored (a boolean as 2 or 4 bytes, as read).
    const std::string& Value() const { return FValue; }
    // The name as stored (UTF-16 with its zero character) when unchanged since
    // it was read, else "".
    const std::string& StoredName() const { return FStoredName; }

    TASFPlace Place = TASFPlace::New;
    uint16_t Stream = 0;
    uint16_t Language = 0;

  private:
    uint64_t Number(size_t bytes) const;

    std::string FName;
    std::string FStoredName;
    uint16_t FType = adtString;
    std::string FValue;
};

// UTF-16LE text with one zero character, as names and strings are stored.
std::string EncodeASFString(std::string_view utf8);
// Stored UTF-16LE text as UTF-8, trailing zero characters (and an odd last
// byte) left off.
std::string DecodeASFString(std::string_view stored);

} // namespace zelvic
