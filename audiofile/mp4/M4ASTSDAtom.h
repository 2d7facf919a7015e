#pragma once

#include "audiofile/mp4/M4AAtom.h"

#include <cstdint>
#include <string>

namespace zelvic {

// One sample description of "stsd"; the audio fields follow only when the
// vendor is four zero bytes.
struct TSampleDescriptionTable {
    uint32_t Size = 0;
    std::string DataFormat;
    uint16_t ReferenceIndex = 0;
    uint16_t EncoderVersion = 0;
    uint16_t EncoderRevision = 0;
    std::string EncoderVendor;
    uint16_t AudioChannels = 0;
    uint16_t AudioBitDepth = 0;
    uint16_t AudioCompressionID = 0;
    uint16_t AudioPacketSize = 0;
    uint32_t AudioSampleRate = 0;
};

// The sample description atom: version (1), flags (3), number of entries (4),
// then the entries. With several entries the last one read wins.
class TM4ASTSDAtom : public TM4AAtom {
  public:
    TM4ASTSDAtom() = default;
    explicit TM4ASTSDAtom(const TM4AAtom& atom) : TM4AAtom(atom) {}

    // Reads the entries of the atom whose header was loaded, within the atom.
    void LoadTable(TQFDStream& stream);
    uint32_t NumberOfEntries() const { return FNumberOfEntries; }
    bool HasEntry() const { return FHasEntry; }
    const TSampleDescriptionTable& Description() const { return FDescription; }

  private:
    uint32_t FNumberOfEntries = 0;
    bool FHasEntry = false;
    TSampleDescriptionTable FDescription;
};

} // namespace zelvic
