#pragma once

#include "tags/ByteReader.h"
#include "tags/Stream.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

// Text encodings of ID3v2 frame bodies; other values read as teUnknown.
enum TID3v2TextEncoding : uint8_t { teLatin1 = 0, teUTF16 = 1, teUTF8 = 3, teUnknown = 255 };

// Stateless key tests, key conversion, string encoding and the unsynchronisation
// codec of ID3v2.
struct TID3v2TagHelper {
    // Exactly four characters, each 0-9 or A-Z.
    static bool IsValidID3v2Key(std::string_view key);
    static bool IsID3v22TextFrame(std::string_view key);
    static bool IsID3v2TextFrame(std::string_view key);
    static bool IsID3v2WebFrame(std::string_view key);
    static bool IsExperimentalFrame(std::string_view key);
    static bool IsFastloadFrame(std::string_view key);
    // One of the 85 identifiers a tag may carry.
    static bool IsKnownFrameID(std::string_view key);
    static void PopulateFrameList(std::vector<std::string>& list);
    // Version 2.2 key to its version 2.3/2.4 key; "" for keys without one.
    static std::string ConvertID3v22Key(std::string_view key);

    // The encoding byte of a stored value: 0, 1 and 3 are kept, all else unknown.
    static TID3v2TextEncoding EncodingFromByte(uint8_t b);
    // The encoding to write texts with: UTF-16 when asked for or when a text does
    // not fit Latin-1 (so that nothing is lost), else Latin-1.
    static TID3v2TextEncoding WriteEncoding(bool unicodeWanted,
                                            std::initializer_list<std::string_view> texts);
    static void WriteEncodedString(TQFDStream& stream, std::string_view value,
                                   TID3v2TextEncoding encoding);
    static void WriteEncodedStringNullterminated(TQFDStream& stream, std::string_view value,
                                                 TID3v2TextEncoding encoding);
    // Bytes of value as written in encoding, with the terminator when terminated.
    static int64_t EncodedLength(std::string_view value, TID3v2TextEncoding encoding,
                                 bool terminated);
    static int64_t GetLengthOfUnicodeBOMString(std::string_view value, bool terminated) {
        return EncodedLength(value, teUTF16, terminated);
    }

    // Reading texts inside a frame body: never past the body, never throwing.
    // The next count bytes as text of the encoding (UTF-16 by its mark).
    static std::string ReadText(ByteReader& r, uint64_t count, TID3v2TextEncoding encoding);
    // UTF-16 bytes that start with a byte-order mark (FF FE or FE FF); without a
    // mark the result is "".
    static std::string DecodeUTF16WithMark(std::string_view bytes);
    // A text up to its terminator (one zero byte, or one zero unit for UTF-16).
    static std::string ReadTerminated(ByteReader& r, TID3v2TextEncoding encoding);
    // The raw bytes up to a zero byte; the reader moves past the zero.
    static std::string_view ReadTerminatedBytes(ByteReader& r);

    // Undoes unsynchronisation: every 0x00 that follows an 0xFF is removed.
    static std::string UnsynchronizeData(std::string_view data);

    // "(17)(6)" -> "Rock, Grunge"; plain names are returned trimmed.
    static std::string TranslateGenre(const std::string& value);
    // One genre reference: a number of the list ("13" -> "Pop"), "RX" ->
    // "Remix", "CR" -> "Cover"; "" for a number beyond the list, anything
    // else unchanged.
    static std::string GenreReference(const std::string& ref);
    static std::string TranslateMedia(const std::string& value) { return value; }
    // The copy quality as the words another library keeps it in a comment:
    // 1 "Poor copy" to 5 "Excellent copy"; "" and 0 for anything else.
    static std::string_view QualityText(int32_t quality);
    static int32_t QualityFromText(std::string_view text);
};

} // namespace zelvic
