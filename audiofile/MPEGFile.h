#pragma once

#include "audiofile/AbstractFile.h"
#include "audiofile/MPEGHeader.h"

#include <string>
#include <string_view>

namespace zelvic {

// Stream properties of MPEG audio (Layers I to III, MPEG 1, 2 and 2.5): the first
// frame confirmed by the next one, a Xing or VBRI header behind it, and an
// encoder tag near the end of the file. Reads are bounded: at most ten 16 KiB
// blocks of leading zeros, eleven search windows and the last window of the file.
class TQFDAudioFileMPEGFile : public TQFDAbstractFile {
  public:
    // offset is the size of the ID3v2 tag in front of the audio.
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset) override;
    bool IsVBR() const override { return FVBR.Found; }
    std::string FileType() const override { return "MPEG"; }

    const TMPEGFrameData& Frame() const { return FFrame; }
    const TMPEGVBRData& VBR() const { return FVBR; }
    uint16_t FrameSize() const { return FFrame.Size; }
    const std::string& VendorID() const { return FVendorID; }
    int64_t ID3v2Size() const { return FID3v2Size; }
    // Where the audio ends once the tags at the end of the file are known: the
    // encoder tag is looked for in front of them, and a length measured from
    // the file's size no longer counts them.
    void ExcludeTail(TQFDStream& stream, uint64_t audioEnd);
    // The analyser looks for the first frame through the whole stream, in
    // windows that follow one another, however far behind zeros or junk it lies.
    void SetSearchWholeStream(bool v) { FSearchWholeStream = v; }

  private:
    bool SearchWindow(TQFDStream& stream, int64_t windowStart, std::string_view window);
    void ReadVBRHeader(TQFDStream& stream, int64_t position);
    void SearchVendorAtEnd(TQFDStream& stream);
    int EncoderNumber() const;
    // Format, encoder, bit rate, length and rate from the frame and VBR header.
    void DescribeStream();

    int64_t FID3v2Size = 0;
    TMPEGFrameData FFrame;
    TMPEGVBRData FVBR;
    std::string FVendorID;
    uint64_t FAudioEnd = 0;
    bool FSearchWholeStream = false;
};

} // namespace zelvic
