#pragma once

#include "audiofile/AbstractFile.h"

#include <cstdint>
#include <string>

namespace zelvic {

class ByteReader;

// Stream properties of WavPack 4 and 5: the RIFF header the encoder keeps in
// the first block (its "fmt " chunk), and the first block header for the
// sample count. Files made without a RIFF header (raw input, other encoders)
// are described from the block header alone. Reads the first block only.
class TQFDAudioFileWavePackFile : public TQFDAbstractFile {
  public:
    // offset is the size of a leading ID3v2 tag.
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset) override;
    bool IsVBR() const override { return true; }
    std::string FileType() const override { return "APE"; }

    // A hybrid (lossy) file's bit rate from the audio's own bytes, once the
    // tags at its ends are known.
    void RecalculateBitrate(uint64_t audioBytes);

    bool Valid() const { return FValid; }
    // The block header's version (0x410 for files of WavPack 4 and 5).
    int BlockVersion() const { return FBlockVersion; }
    int FormatTag() const { return FFormatTag; }
    uint64_t TotalSamples() const { return FTotalSamples; }
    double ExactDuration() const { return FExactDuration; }
    double ExactBitrate() const { return FExactBitrate; }

  private:
    void Reset();
    bool ReadRIFFHeader(ByteReader r, uint32_t blockSize);
    void ReadBlockHeaderOnly(ByteReader subBlocks, uint32_t blockSize);
    void DurationFromBlock(uint32_t blockSize);

    bool FValid = false;
    int FBlockVersion = 0;
    int FFormatTag = 0;
    uint32_t FRate = 0;
    uint32_t FChannelCount = 0;
    int FBits = 0;
    uint32_t FAvgBytesPerSec = 0;
    uint32_t FBlockTotalSamples = 0;
    uint32_t FBlockFlags = 0;
    uint64_t FTotalSamples = 0;
    double FExactBitrate = 0;
    double FExactDuration = 0;
    uint64_t FWavPackFileSize = 0;
};

} // namespace zelvic
