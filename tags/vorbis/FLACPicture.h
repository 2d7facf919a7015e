#pragma once

#include "tags/AbstractTagField.h"

#include <cstdint>
#include <string>

namespace zelvic {

class TQFDID3v2AttachedPictureField;

// One FLAC PICTURE metadata block. The body, all integers 32-bit big-endian:
// picture type, MIME length and MIME type, description length and description
// (UTF-8), width, height, colour depth, colours used, data length and data.
class TFLACPicture : public TQFDAbstractTagField {
  public:
    TFLACPicture() : TQFDAbstractTagField("PICTURE", false) {}

    // A picture with data.
    bool GetExists() const override { return !FData.empty(); }
    void Clear() override;

    // Reads a block body; false (and nothing changed) when a length inside it
    // runs past the body.
    bool ParseBody(ByteReader& body);
    // Reads the body of length bytes at offset; false when the stream ends
    // first or the body does not parse.
    bool LoadFromStream(TQFDStream& stream, int64_t offset, uint32_t length);
    void LoadFromStream(ByteReader& body, bool) override { ParseBody(body); }
    // The block body as written.
    std::string Body() const;
    // A whole block: header (type 6, not the last block) and body.
    void SaveToStream(TQFDStream& stream) override;
    // Takes type, MIME type, description and data of an ID3v2 picture, and
    // measures JPEG, PNG and BMP images.
    void AssignFromAPIC(const TQFDID3v2AttachedPictureField& apic);
    void SavePictureToStream(TQFDStream& stream) const { stream.Write(FData); }
    // Writes the picture into folder under a name made from its description,
    // never over an existing file; the file written, or "".
    std::string SavePictureToFilename(const std::string& folder, int index, bool rename,
                                      bool nameByGUID, const std::string& prefix) const;
    static std::string GetPictureTypeDisplay(int value);

    std::string ToString() const override;
    std::string ToXML() const override;
    const char* ClassName() const override { return "TFLACPicture"; }
    std::string ContentText() const override { return {}; }
    void Describe(TTagFieldInfo& info) const override;

    uint32_t PictureType() const { return FPictureType; }
    void SetPictureType(uint32_t t) { FPictureType = t; }
    const std::string& MIMEType() const { return FMIMEType; }
    void SetMIMEType(std::string m) { FMIMEType = std::move(m); }
    const std::string& Description() const { return FDescription; }
    void SetDescription(std::string d) { FDescription = std::move(d); }
    uint32_t Width() const { return FWidth; }
    uint32_t Height() const { return FHeight; }
    uint32_t ColorDepth() const { return FColorDepth; }
    uint32_t ColorsUsed() const { return FColorsUsed; }
    void SetDimensions(uint32_t width, uint32_t height, uint32_t depth, uint32_t colorsUsed);
    uint32_t PictureSize() const { return static_cast<uint32_t>(FData.size()); }
    const std::string& Data() const { return FData; }
    void SetData(std::string d) { FData = std::move(d); }
    // Where the body was read from.
    int64_t BlockOffset() const { return FOffsetInStream; }

  private:
    uint32_t FPictureType = 0;
    std::string FMIMEType;
    std::string FDescription;
    uint32_t FWidth = 0;
    uint32_t FHeight = 0;
    uint32_t FColorDepth = 0;
    uint32_t FColorsUsed = 0;
    std::string FData;
};

} // namespace zelvic
