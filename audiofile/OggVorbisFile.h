#pragma once

#include "audiofile/AbstractFile.h"
#include "tags/ogg/OggPage.h"
#include "tags/vorbis/VorbisCommentTag.h"

#include <cstdint>
#include <string>

namespace zelvic {

// The identification header of a Vorbis stream.
struct TVorbisHeader {
    uint32_t BitstreamVersion = 0;
    uint8_t ChannelMode = 0;
    uint32_t SampleRate = 0;
    int32_t BitRateMaximal = 0;
    int32_t BitRateNominal = 0;
    int32_t BitRateMinimal = 0;
    uint8_t BlockSize = 0;
    uint8_t StopFlag = 0;
};

// Stream properties of an Ogg Vorbis file, its comment header (read whatever
// pages it spans) and the rewrite of that header.
class TQFDAudioFileOGGVorbisFile : public TQFDAbstractFile {
  public:
    // offset is where the Ogg stream starts (behind a leading ID3v2 tag).
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset) override;
    bool IsVBR() const override { return true; }
    std::string FileType() const override { return "OGG"; }

    // Writes the tag as the file's comment header (the file's own vendor
    // string kept), repaginating the header pages when the packet's size
    // needs it. Throws EQFDAudioFile naming the file when it cannot be
    // rewritten safely (it is then untouched), EQFDFileWrite when writing fails.
    static void SaveTag(const std::string& fileName, TQFDAudioFileVorbisCommentTag& tag,
                        bool modifyTime = false);

    const TVorbisHeader& Parameters() const { return FParameters; }
    uint64_t Samples() const { return FSamples; }
    // The first byte after 0x03 "vorbis" in the comment header; -1 when the
    // stream has no complete comment header.
    int64_t VorbisCommentsOffset() const { return FVorbisCommentsOffset; }
    // The whole comment header packet.
    const std::string& CommentPacket() const { return FCommentPacket; }
    int64_t StreamStart() const { return FStreamStart; }
    uint32_t Serial() const { return FSerial; }

  private:
    TVorbisHeader FParameters;
    uint64_t FSamples = 0;
    int64_t FVorbisCommentsOffset = -1;
    std::string FCommentPacket;
    int64_t FStreamStart = 0;
    uint32_t FSerial = 0;
};

} // namespace zelvic
