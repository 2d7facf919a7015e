#pragma once

#include "tags/ByteReader.h"
#include "tags/Stream.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvic {

// Byte-level operations of the MP4 reader and writer. Every integer of an MP4
// file is big-endian. Item keys are kept as UTF-8 text: the iTunes keys whose
// first byte is 0xA9 read as "©nam", "©ART", ...; KeyToBytes turns them back
// into the four bytes of the file.
struct TM4AHelper {
    // count (1..8) bytes as a big-endian unsigned number; 0 for what is missing.
    static uint64_t GetBytes(ByteReader& stream, size_t count);
    // count bytes as 8-bit text (Latin-1), converted to UTF-8.
    static std::string GetString(ByteReader& stream, size_t count);
    // count bytes of UTF-8; bytes that are no UTF-8 are read as Latin-1.
    static std::string GetStringUTF8(ByteReader& stream, size_t count);
    // 16.16 fixed point.
    static double GetFP16(ByteReader& stream);

    static void WriteAtomHeader(TQFDStream& stream, std::string_view name, uint32_t size);
    static void WriteBigEndian(TQFDStream& stream, uint32_t value);
    static void WriteBigEndian16Bit(TQFDStream& stream, uint16_t value);
    static void WriteByte(TQFDStream& stream, uint8_t value) { stream.WriteByte(value); }
    // UTF-8 text as 8-bit bytes (Latin-1).
    static void WriteString(TQFDStream& stream, std::string_view text);
    static uint32_t ConvertCardinalToBigEndian(uint32_t value);

    // The four bytes of an atom name as a key, and back (exactly four bytes:
    // shorter keys are padded with blanks, longer ones cut).
    static std::string KeyFromBytes(std::string_view bytes);
    static std::string KeyToBytes(std::string_view key);

    // Atoms the walk records and descends into.
    static bool IsKnownAtom(std::string_view name);
    static bool IsContainerAtom(std::string_view name);
    // The item kinds of an item list, by key (compared ignoring ASCII case).
    static bool IsTextAtom(std::string_view key);
    static bool IsInteger16Atom(std::string_view key);
    static bool IsTrackAtom(std::string_view key);
    static bool IsBooleanAtom(std::string_view key);
    static bool IsPictureAtom(std::string_view key);
    static bool IsCustomAtom(std::string_view key);
    // The type flags a text or 16-bit item is written with.
    static uint32_t GetFlagsForTextAtom(std::string_view key);
    static uint32_t GetFlagsForInt16Atom(std::string_view key);

    // Calls f(name, body) for each atom of r in turn, body being a reader over
    // exactly its payload. An atom that claims less than its header or more
    // than r holds ends the walk: what follows cannot be found.
    template <typename F> static void ForEachAtom(ByteReader& r, F f) {
        while (r.CanRead(8)) {
            const uint32_t size = r.U32BE();
            const std::string_view name = r.Bytes(4);
            if (size < 8 || size - 8 > r.Remaining()) return;
            ByteReader body = r.Sub(size - 8);
            f(name, body);
        }
    }
    // The payload of a "data" atom body: the type (the low 24 bits of the
    // flags word) goes to type; the locale is passed over.
    static std::string_view DataPayload(ByteReader& body, uint32_t& type);
    // The payload and type of the first "data" atom of an item; false when
    // the item has none.
    static bool FirstData(ByteReader& item, std::string_view& payload, uint32_t& type);
    // A "data" atom: size, "data", type, locale 0, payload.
    static void WriteDataAtom(TQFDStream& stream, uint32_t type, std::string_view payload);
};

} // namespace zelvic
