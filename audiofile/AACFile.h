#pragma once

#include "audiofile/AbstractFile.h"

#include <array>
#include <cstdint>
#include <string>

namespace zelvic {

// Stream properties of raw AAC: the ADIF header, or a walk over the first
// ADTS frames (at most 1,000). Any data is accepted; data that is neither
// reports an unknown format without a length.
class TQFDAACFile : public TQFDAbstractFile {
  public:
    static constexpr std::array<const char*, 3> kVersionNames = {"Unknown", "MPEG-2", "MPEG-4"};
    static constexpr std::array<const char*, 5> kProfileNames = {"Unknown", "AAC Main", "AAC LC",
                                                                 "AAC SSR", "AAC LTP"};
    static constexpr std::array<const char*, 3> kBitRateTypeNames = {"Unknown", "CBR", "VBR"};
    static constexpr std::array<uint32_t, 16> kSampleRates = {
        96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
        16000, 12000, 11025, 8000,  0,     0,     0,     0};

    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset) override;
    bool IsVBR() const override { return FBitRateTypeID == 2; }
    std::string FileType() const override { return "AAC"; }
    // The length once the audio's own bytes are known (the file without the
    // tags at its end).
    void RecalculateDuration(uint64_t audioBytes);

    uint8_t HeaderTypeID() const { return FHeaderTypeID; }
    uint8_t MPEGVersionID() const { return FMPEGVersionID; }
    uint8_t ProfileID() const { return FProfileID; }
    uint8_t BitRateTypeID() const { return FBitRateTypeID; }
    // bit/s.
    uint32_t ExactBitRate() const { return FBitRate; }
    uint32_t TotalFrames() const { return FTotalFrames; }

  private:
    void ReadADIF(const std::string& head);
    void WalkADTS(TQFDStream& stream, int64_t start);

    uint8_t FHeaderTypeID = 0;
    uint8_t FMPEGVersionID = 0;
    uint8_t FProfileID = 0;
    uint8_t FBitRateTypeID = 0;
    uint32_t FBitRate = 0;
    uint32_t FTotalFrames = 0;
    uint32_t FRate = 0;
};

} // namespace zelvic
