#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// GUIDs of the ASF container: 16 bytes as stored (the first three groups
// little-endian), and their text form XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX.
namespace zelvic {

using TASFGuid = std::array<uint8_t, 16>;

namespace detail {
consteval uint8_t HexDigit(char c) {
    return static_cast<uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}
consteval uint8_t HexByte(std::string_view text, size_t at) {
    return static_cast<uint8_t>(HexDigit(text[at]) << 4 | HexDigit(text[at + 1]));
}
} // namespace detail

// The stored bytes of a GUID written as text (constants only).
consteval TASFGuid GuidFromText(std::string_view t) {
    using detail::HexByte;
    return {HexByte(t, 6),  HexByte(t, 4),  HexByte(t, 2),  HexByte(t, 0),
            HexByte(t, 11), HexByte(t, 9),  HexByte(t, 16), HexByte(t, 14),
            HexByte(t, 19), HexByte(t, 21), HexByte(t, 24), HexByte(t, 26),
            HexByte(t, 28), HexByte(t, 30), HexByte(t, 32), HexByte(t, 34)};
}

// Upper-case text of 16 stored bytes; "" when fewer are given.
std::string GuidToText(std::string_view bytes);
inline std::string GuidToText(const TASFGuid& g) {
    return GuidToText(std::string_view(reinterpret_cast<const char*>(g.data()), g.size()));
}
// Whether the 16 bytes at the start of bytes are g.
bool IsGuid(std::string_view bytes, const TASFGuid& g);

namespace asf {
inline constexpr TASFGuid kHeaderObject = GuidFromText("75B22630-668E-11CF-A6D9-00AA0062CE6C");
inline constexpr TASFGuid kDataObject = GuidFromText("75B22636-668E-11CF-A6D9-00AA0062CE6C");
inline constexpr TASFGuid kFileProperties = GuidFromText("8CABDCA1-A947-11CF-8EE4-00C00C205365");
inline constexpr TASFGuid kStreamProperties = GuidFromText("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
inline constexpr TASFGuid kAudioMedia = GuidFromText("F8699E40-5B4D-11CF-A8FD-00805F5C442B");
inline constexpr TASFGuid kCodecList = GuidFromText("86D15240-311D-11D0-A3A4-00A0C90348F6");
inline constexpr TASFGuid kCodecListReserved = GuidFromText("86D15241-311D-11D0-A3A4-00A0C90348F6");
inline constexpr TASFGuid kContentDescription =
    GuidFromText("75B22633-668E-11CF-A6D9-00AA0062CE6C");
inline constexpr TASFGuid kExtendedContentDescription =
    GuidFromText("D2D0A440-E307-11D2-97F0-00A0C95EA850");
inline constexpr TASFGuid kHeaderExtension = GuidFromText("5FBF03B5-A92E-11CF-8EE3-00C00C205365");
inline constexpr TASFGuid kHeaderExtensionReserved =
    GuidFromText("ABD3D211-A9BA-11CF-8EE6-00C00C205365");
inline constexpr TASFGuid kMetadata = GuidFromText("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA");
inline constexpr TASFGuid kMetadataLibrary = GuidFromText("44231C94-9498-49D1-A141-1D134E457054");
inline constexpr TASFGuid kContentEncryption = GuidFromText("2211B3FB-BD23-11D2-B4B7-00C04FB5DE87");
inline constexpr TASFGuid kExtendedContentEncryption =
    GuidFromText("298AE614-2622-4C17-B935-DAE07EE9289C");

// Sizes of the fixed parts: every object's GUID and size, the header object's
// count and reserved bytes, the header extension's reserved fields and size.
inline constexpr size_t kObjectHeaderSize = 24;
inline constexpr size_t kHeaderObjectSize = 30;
inline constexpr size_t kHeaderExtensionFixedSize = 46;
} // namespace asf

} // namespace zelvic
