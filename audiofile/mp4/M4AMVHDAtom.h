#pragma once

#include "audiofile/mp4/M4AAtom.h"

#include <cstdint>

namespace zelvic {

// The movie header: version (1), flags (3), then creation and modification
// times, time scale and duration: 32-bit times and duration in version 0,
// 64-bit ones in version 1.
class TM4AMVHDAtom : public TM4AAtom {
  public:
    TM4AMVHDAtom() = default;
    explicit TM4AMVHDAtom(const TM4AAtom& atom) : TM4AAtom(atom) {}

    // False when the header is not there whole or has another version.
    bool LoadTable(TQFDStream& stream);
    uint8_t Version() const { return FVersion; }
    uint64_t CreationTime() const { return FCreationTime; }
    uint64_t ModificationTime() const { return FModificationTime; }
    uint32_t TimeScale() const { return FTimeScale; }
    uint64_t Duration() const { return FDuration; }
    // Seconds; 0 without a time scale.
    double Seconds() const { return FTimeScale ? double(FDuration) / FTimeScale : 0; }

  private:
    uint8_t FVersion = 0;
    uint64_t FCreationTime = 0;
    uint64_t FModificationTime = 0;
    uint32_t FTimeScale = 0;
    uint64_t FDuration = 0;
};

} // namespace zelvic
