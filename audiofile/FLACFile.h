#pragma once

#include "audiofile/AbstractFile.h"
#include "tags/vorbis/VorbisCommentTag.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelvic {

// One metadata block of a FLAC file as found: its type, whether it was flagged
// the last, where its header starts and the length of its body.
struct TFLACMetadataBlock {
    uint8_t Type = 0;
    bool Last = false;
    int64_t Position = 0;
    uint32_t Length = 0;
    int64_t BodyOffset() const { return Position + 4; }
};

// Stream properties and metadata blocks of a FLAC file, and the rewrite of its
// comment, picture and padding blocks.
class TQFDAudioFileFLACFile : public TQFDAbstractFile {
  public:
    enum TBlockType : uint8_t {
        btStreamInfo = 0,
        btPadding = 1,
        btApplication = 2,
        btSeekTable = 3,
        btVorbisComment = 4,
        btCueSheet = 5,
        btPicture = 6
    };
    // More blocks than any writer makes: the rest is taken for damage.
    static constexpr size_t kMaxBlocks = 65536;

    // offset is where the FLAC stream starts (behind a leading ID3v2 tag).
    // Reads STREAMINFO wherever it is among the blocks (some writers put a
    // picture first) and walks every block header; blocks that run past the end
    // of the file stop the walk, and the file then cannot be rewritten.
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset) override;
    std::string FileType() const override { return "FLAC"; }

    // Rewrites the file with STREAMINFO first, the tag's comment block and
    // pictures, padding when the file had some or pictures are written (sized
    // to keep the audio where it was when that is possible), then every other
    // block of the old file in its order; the last block is flagged. What
    // precedes the FLAC stream (an ID3v2 tag) and everything from the audio on
    // (an ID3v1 tag included) is copied unchanged. The file's own vendor string
    // is kept. The new file replaces the old one in one step, with its times
    // unless modifyTime.
    //
    // Throws EQFDAudioFile naming the file when it is not FLAC or cannot be
    // rewritten safely (it is then untouched), EQFDFileWrite when writing fails.
    static void SaveTag(const std::string& fileName, TQFDAudioFileVorbisCommentTag& tag,
                        bool modifyTime = false);

    const std::vector<TFLACMetadataBlock>& Blocks() const { return FBlocks; }
    int NumberOfUnknownBlocks() const { return FNumberOfUnknownBlocks; }
    bool HasUnknownBlocks() const { return FNumberOfUnknownBlocks > 0; }
    int64_t PaddingOffset() const { return FPaddingOffset; }
    bool HasPadding() const { return FPaddingOffset >= 0; }
    uint64_t Samples() const { return FSamples; }
    // The body of the first VORBIS_COMMENT block; -1 when there is none.
    int64_t VorbisCommentsOffset() const { return FVorbisCommentsOffset; }
    uint32_t VorbisCommentsLength() const { return FVorbisCommentsLength; }
    const std::vector<TFLACBlockPosition>& PictureOffsets() const { return FPictures; }
    bool HasPictures() const { return !FPictures.empty(); }
    bool PicturesAfterComments() const;
    // The stream starts with "fLaC".
    bool HeaderFound() const { return FHeaderFound; }
    // Every block was read up to the one flagged the last.
    bool MetadataComplete() const { return FMetadataComplete; }
    // Where the audio frames begin.
    int64_t RawDataStart() const { return FRawDataStart; }
    // Where the FLAC stream begins.
    int64_t StreamStart() const { return FStreamStart; }
    // The average bit rate of the frames: the bytes from the end of the metadata to
    // audioEnd (where the tags at the end begin) over the exact duration.
    void RecalculateBitrate(uint64_t audioEnd);

  private:
    void ReadStreamInfo(std::string_view body);

    std::vector<TFLACMetadataBlock> FBlocks;
    int FNumberOfUnknownBlocks = 0;
    int64_t FPaddingOffset = -1;
    uint64_t FSamples = 0;
    int64_t FVorbisCommentsOffset = -1;
    uint32_t FVorbisCommentsLength = 0;
    std::vector<TFLACBlockPosition> FPictures;
    bool FHeaderFound = false;
    bool FMetadataComplete = false;
    int64_t FRawDataStart = 0;
    int64_t FStreamStart = 0;
    int64_t FStreamInfoIndex = -1;
};

} // namespace zelvic
