#pragma once

#include "audiofile/AbstractFile.h"

#include <array>
#include <cstdint>
#include <string>

namespace zelvic {

// Stream properties of Monkey's Audio: the "MAC " descriptor and header, in
// the layout before version 3.98 and in the one since. Reads the header only.
class TQFDAudioFileMonkeyFile : public TQFDAbstractFile {
  public:
    static constexpr std::array<const char*, 7> kCompressionNames = {
        "Unknown", "Fast", "Normal", "High", "Extra High", "Insane", "BrainDead"};

    // offset is the size of a leading ID3v2 tag.
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset) override;
    bool IsVBR() const override { return true; }
    std::string FileType() const override { return "APE"; }
    // The bit rate once the sizes of the file's tags are known.
    void RecalcualteBitrate(uint32_t id3v2Size, uint32_t ape2Size, uint32_t id3v1Size);

    bool Valid() const { return FValid; }
    int ContainerVersion() const { return FContainerVersion; }
    const std::string& VersionStr() const { return FVersionStr; }
    int CompressionMode() const { return FCompressionMode; }
    const std::string& CompressionModeStr() const { return FCompressionModeStr; }
    int FormatFlags() const { return FFormatFlags; }
    uint64_t TotalSamples() const { return FTotalSamples; }
    double ExactDuration() const { return FExactDuration; }
    double ExactBitrate() const { return FExactBitrate; }
    bool HasPeakLevel() const { return FHasPeakLevel; }
    uint32_t PeakLevel() const { return FPeakLevel; }
    double PeakLevelRatio() const { return FPeakLevelRatio; }
    bool HasSeekElements() const { return FHasSeekElements; }
    bool WavNotStored() const { return FWavNotStored; }

  private:
    void Reset();
    bool ReadOldHeader(TQFDStream& stream, int64_t at, uint32_t& rate, uint32_t& channels);
    bool ReadNewHeader(TQFDStream& stream, int64_t offset, uint32_t& rate, uint32_t& channels);

    bool FValid = false;
    // The container's own version number (3990 for 3.99).
    int FContainerVersion = 0;
    std::string FVersionStr;
    int FBits = 0;
    uint32_t FPeakLevel = 0;
    double FPeakLevelRatio = 0;
    uint64_t FTotalSamples = 0;
    double FExactBitrate = 0;
    double FExactDuration = 0;
    int FCompressionMode = 0;
    std::string FCompressionModeStr;
    int FFormatFlags = 0;
    bool FHasPeakLevel = false;
    bool FHasSeekElements = false;
    bool FWavNotStored = false;
    uint64_t FMonkeyFileSize = 0;
};

} // namespace zelvic
