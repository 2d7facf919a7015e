#pragma once

#include "audiofile/MPEGHeader.h"
#include "tags/Stream.h"

#include <cstdint>
#include <string>

namespace zelvic {

// The summary of an MPEG audio stream from its first frame: version, layer,
// bit rate (the average for VBR), channel mode, length, frame count and a guess
// of the encoder. The first frame is looked for through the whole stream.
class TMPEGInfoClass {
  public:
    virtual ~TMPEGInfoClass() = default;

    // Finds the first frame behind an ID3v2 tag of id3v2Size bytes and returns
    // its absolute offset (0 when there is none). With an ID3v1 tag the encoder
    // text is looked for in front of it.
    uint64_t Decode2(TQFDStream& stream, int64_t id3v2Size, bool id3v1Exists);
    void Assign(TMPEGInfoClass& target) const { target = *this; }

    const TMPEGFrameData& Frame() const { return FFrame; }
    void SetFrame(const TMPEGFrameData& frame) { FFrame = frame; }
    const TMPEGVBRData& VBRFrame() const { return FVBR; }
    uint64_t FileSize() const { return FFileLength; }
    uint64_t StartPosition() const { return FStartPosition; }
    const std::string& VendorID() const { return FVendorID; }

    bool VBR() const { return FVBR.Found; }
    std::string MPEGVersion() const;
    std::string MPEGLayer() const;
    int MPEGVersionAsInt() const { return FFrame.VersionID; }
    int MPEGLayerAsInt() const { return FFrame.LayerID; }
    uint32_t Bitrate() const; // kbit/s
    uint32_t Frequency() const;
    bool ProtectionBit() const { return FFrame.ProtectionBit; }
    bool PaddingBit() const { return FFrame.PaddingBit; }
    bool CopyrightBit() const { return FFrame.CopyrightBit; }
    bool OriginalBit() const { return FFrame.OriginalBit; }
    std::string Channels() const;
    int ChannelsI() const { return FFrame.ModeID; }
    int ModeExtension() const { return FFrame.ModeExtensionID; }
    std::string Emphasis() const;
    int EmphasisID() const { return FFrame.EmphasisID; }
    std::string Encoder() const;
    double Duration() const; // seconds
    uint64_t TotalFrames() const;
    uint32_t FrameSize() const { return FFrame.Size; }

  private:
    void Reset();

    int64_t FID32Size = 0;
    TMPEGFrameData FFrame;
    TMPEGVBRData FVBR;
    uint64_t FFileLength = 0;
    std::string FVendorID;
    std::string FEncoder = "Unknown";
    uint64_t FStartPosition = 0;
};

} // namespace zelvic
