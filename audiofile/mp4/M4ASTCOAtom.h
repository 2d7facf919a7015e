#pragma once

#include "audiofile/mp4/M4AAtom.h"

#include <cstdint>
#include <vector>

namespace zelvic {

// A chunk offset table: "stco" (32-bit offsets) or "co64" (64-bit offsets).
// After the header: version (1), flags (3), number of entries (4), the offsets.
class TM4ASTCOAtom : public TM4AAtom {
  public:
    TM4ASTCOAtom() = default;
    explicit TM4ASTCOAtom(const TM4AAtom& atom) : TM4AAtom(atom) {}

    // Reads the table of the atom whose header was loaded; entries beyond the
    // atom's end (a count that lies) are not there and are not read.
    void LoadTable(TQFDStream& stream);
    bool Is64Bit() const { return FName == "co64"; }
    // The first entry lies here in the file.
    uint64_t TableOffset() const { return FOffset + FHeaderSize + 8; }
    uint8_t Version() const { return FVersion; }
    uint32_t Flags() const { return FFlags; }
    // As the atom states it.
    uint32_t NumberOfEntries() const { return FNumberOfEntries; }
    // The entries that are really there.
    const std::vector<uint64_t>& ChunkList() const { return FChunkList; }

  private:
    uint8_t FVersion = 0;
    uint32_t FFlags = 0;
    uint32_t FNumberOfEntries = 0;
    std::vector<uint64_t> FChunkList;
};

} // namespace zelvic
