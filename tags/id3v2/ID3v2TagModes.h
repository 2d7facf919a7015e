#pragma once

#include <cstdint>

namespace zelvic {

// Switches of ID3v2 reading and writing, one bit each.
enum TID3v2TagMode : uint8_t {
    // Version 2.4 text frames are kept on a version 2.3 write; TIPL is written as IPLS.
    tmCompatible = 0x01,
    // Set by the loader for a version 2.4 tag: frame sizes are sync-safe.
    tmTrueID3v24 = 0x02,
    // Write version 2.4: sync-safe frame sizes, TDRC kept.
    tmSaveID3v24 = 0x04,
    // TBPM is written trimmed with "00" appended.
    tmSavePCDJBPM = 0x08,
    // Kept for its bit; it changes nothing that is written.
    tmSaveMMJBRating = 0x10,
    // Sort-order frames equal to the field they sort are dropped on write.
    tmSaveOnlyDifferingSO = 0x20,
    // The load-time conversions are skipped.
    tmNoFrameConversion = 0x40,
    // Text frames are written as UTF-16 with a byte-order mark.
    tmSaveUnicode = 0x80,
};

// A set of TID3v2TagMode in one byte.
class TID3v2TagModes {
  public:
    constexpr TID3v2TagModes() = default;
    constexpr TID3v2TagModes(uint8_t bits) : bits_(bits) {}
    constexpr bool Has(TID3v2TagMode m) const { return (bits_ & m) != 0; }
    constexpr void Include(TID3v2TagMode m) { bits_ = static_cast<uint8_t>(bits_ | m); }
    constexpr void Exclude(TID3v2TagMode m) { bits_ = static_cast<uint8_t>(bits_ & ~m); }
    constexpr void Set(TID3v2TagMode m, bool on) { on ? Include(m) : Exclude(m); }
    constexpr uint8_t Bits() const { return bits_; }

  private:
    uint8_t bits_ = 0;
};

} // namespace zelvic
