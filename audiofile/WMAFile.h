#pragma once

#include "audiofile/AbstractFile.h"
#include "tags/asf/WMAManagerManaged.h"

#include <cstdint>
#include <string>

namespace zelvic {

enum TCodecType : uint8_t { ctVideo, ctAudio, ctUndefined };
enum TWMAChannelMode : uint8_t { wmacmUndefined, wmacmMono, wmacmStereo };

// The fixed fields of the ASF header object.
struct TASFHeaderFrame {
    std::string FIDGUID;
    uint64_t FObjectSize = 0;
    uint32_t FHeaderObjects = 0;
    uint8_t FReserved1 = 0;
    uint8_t FReserved2 = 0;
};

// The GUID and size every object of the header starts with.
struct TASFFrame {
    std::string FIDGUID;
    uint64_t FObjectSize = 0;
};

// Stream properties from the objects of an ASF header: File Properties,
// Stream Properties and Codec List. Objects are walked by their sizes within
// the header; an object too small or past the header ends the walk.
class TASFPropertyReader {
  public:
    void LoadFromStream(TQFDStream& stream);

    bool FValidCodecObject = false;
    bool FValidFile = false;
    // bit/s: the file's maximum (of every stream, with the container's overhead).
    uint32_t FBitrateFull = 0;
    // bit/s: the audio stream's average, from its wave format; 0 when not given.
    uint32_t FAudioBitrate = 0;
    std::string FStreamType;
    TCodecType FCodecType = ctUndefined;
    std::string FCodecName;
    std::string FCodecDescription;
    uint32_t FSampleRate = 0;
    TWMAChannelMode FWMAChannelMode = wmacmUndefined;
    uint64_t FFileSize = 0;
    uint32_t FDuration = 0;
    // Besides the fields of the design: the header holds a content encryption
    // object, and the header's own size.
    bool FProtected = false;
    uint64_t FHeaderSize = 0;

    TASFHeaderFrame Header;

  private:
    void ReadFileProperties(ByteReader body);
    void ReadStreamProperties(ByteReader body);
    // A list whose reserved GUID is wrong is not read further.
    void ReadCodecList(ByteReader body);
    void ReadCodecDescription();
    bool FSawCodecList = false;
};

// Stream properties of a WMA file (an ASF container) and the attributes the
// properties fall back on.
class TQFDAudioFileWMAFile : public TQFDAbstractFile {
  public:
    // offset is not used: the header is at the start of the file.
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset) override;
    bool IsVBR() const override { return FIsVBR; }
    std::string FileType() const override { return "WMA"; }

    // The header was read, has an audio codec and its attributes could be read.
    bool Valid() const { return FValid; }
    // The header holds a content encryption object.
    bool Protected() const { return FReader.FProtected; }
    // The attributes were read (the header has an audio codec).
    bool AttributesRead() const { return FAttributesRead; }
    const TASFPropertyReader& Reader() const { return FReader; }
    const TWMAManagerManaged& Manager() const { return FManager; }

  private:
    TASFPropertyReader FReader;
    TWMAManagerManaged FManager;
    bool FIsVBR = false;
    bool FValid = false;
    bool FAttributesRead = false;
};

} // namespace zelvic
