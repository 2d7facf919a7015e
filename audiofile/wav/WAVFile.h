#pragma once

#include "audiofile/AbstractFile.h"
#include "audiofile/wav/WavTag.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelvic {

// The first 16 bytes of the "fmt " chunk, little-endian.
struct TWaveFmtHeader {
    uint16_t CompressionCode = 0;
    uint16_t NumberOfChannels = 0;
    uint32_t SampleRate = 0;
    uint32_t AverageBytesPerSecond = 0;
    uint16_t BlockAlign = 0;
    uint16_t SignificantBytesperSample = 0;
};

// A RIFF WAVE file: the stream properties from "fmt " and "data", and where
// its LIST INFO chunks are. The walk trusts no size: a RIFF size beyond the
// file ends the walk at the file's end, a chunk that runs past it ends the
// walk, and chunks may come in any order.
class TQFDWAVFile : public TQFDAbstractFile {
  public:
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset) override;
    std::string FileType() const override { return "WAV"; }

    const TWaveFmtHeader& WaveFmtHeader() const { return FWaveFmtHeader; }
    uint32_t RIFFSize() const { return FRIFFSize; }
    // The file starts with "RIFF" and "WAVE".
    bool Valid() const { return FValid; }
    // The fields of the last LIST INFO chunk (0 when there is none), and that
    // chunk's size field.
    uint64_t LISTPosition() const { return FLISTPosition; }
    uint32_t LISTSize() const { return FLISTSize; }
    // Every LIST INFO chunk, in file order.
    const std::vector<TWavInfoChunk>& InfoChunks() const { return FInfoChunks; }
    // Where the first "id3 " (or "ID3 ") chunk's ID3v2 tag starts; 0 when
    // there is none.
    uint64_t ID3Position() const { return FID3Position; }

    // Replaces the file's LIST INFO chunks by the tag (at the place of the
    // first; appended when there is none) and its ID3 chunks by id3 (a whole
    // ID3v2 tag, appended as an "id3 " chunk; none when empty) through a
    // temporary file beside it that replaces it in one step. Unless
    // modifyTime, the file keeps its modification time. A file that is not a
    // RIFF WAVE file is refused with EQFDAudioFile naming it and stays as it was.
    static void SaveTag(const std::string& fileName, const TQFDWavTag& tag, bool modifyTime,
                        const std::string& id3 = {});
    // Removes every LIST INFO and ID3 chunk the same way; a file without one
    // is not touched.
    static void DeleteTag(const std::string& fileName, bool modifyTime);
    // The new file for a tag (nullptr: without LIST INFO) and an ID3v2 tag
    // (empty: without ID3 chunk), from in to out.
    static void Rewrite(TQFDStream& in, const std::string& fileName, const TQFDWavTag* tag,
                        TQFDStream& out, const std::string& id3 = {});
    // The name of a compression code.
    static std::string CompressionName(uint16_t code);

  private:
    TWaveFmtHeader FWaveFmtHeader;
    uint32_t FRIFFSize = 0;
    bool FValid = false;
    uint64_t FLISTPosition = 0;
    uint32_t FLISTSize = 0;
    std::vector<TWavInfoChunk> FInfoChunks;
    uint64_t FID3Position = 0;
};

} // namespace zelvic
