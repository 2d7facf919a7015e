#pragma once

#include "audiofile/AbstractFile.h"

#include <array>
#include <cstdint>
#include <string>

namespace zelvic {

// Stream properties of Musepack: the 32-byte header of stream versions 4 to 7
// (7.1 included), or the packets of stream version 8 ("MPCK"), whose walk
// seeks over the packets' payloads and reads only keys, sizes and the stream
// header.
class TQFDAudioFileMPCFile : public TQFDAbstractFile {
  public:
    static constexpr std::array<const char*, 13> kProfileNames = {
        "Unknown",     "Thumb",     "Radio",       "Standard",     "Xtreme",
        "Insane",      "BrainDead", "--quality 9", "--quality 10", "--quality 0",
        "--quality 1", "Telephone", "Experimental"};
    static constexpr std::array<uint32_t, 4> kSampleRates = {44100, 48000, 37800, 32000};

    // offset is the size of a leading ID3v2 tag.
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset) override;
    bool IsVBR() const override { return true; }
    std::string FileType() const override { return "MPC"; }
    // The bit rate once the sizes of the file's tags are known (0 for a tag
    // that is missing).
    void RecalcualteBitrate(uint32_t id3v2Size, uint32_t ape2Size, uint32_t id3v1Size);

    // Where the stream starts: the size of the ID3v2 tag in front of it.
    int64_t Offset() const { return FOffset; }
    bool IsSV8() const { return FIsSV8; }
    bool Valid() const { return FValid; }
    int StreamVersion() const { return FStreamVersion; }
    uint8_t ProfileID() const { return FProfileID; }
    // Frames for stream versions 4 to 7, samples for version 8.
    uint32_t FrameCount() const { return FFrameCount; }
    // File positions of the first audio packet and of the first packet after
    // the audio packets (version 8; -1 when unknown).
    int64_t APStart() const { return FAPStart; }
    int64_t APEnd() const { return FAPEnd; }

  private:
    bool LoadHeader(TQFDStream& stream, int64_t offset);
    void LoadSV8(TQFDStream& stream, int64_t offset);

    std::string FIntFilename;
    int64_t FOffset = 0;
    bool FIsSV8 = false;
    bool FValid = false;
    int FStreamVersion = 0;
    uint8_t FProfileID = 0;
    uint32_t FFrameCount = 0;
    uint64_t FSampleCount = 0;
    int64_t FAPStart = -1;
    int64_t FAPEnd = -1;
};

} // namespace zelvic
