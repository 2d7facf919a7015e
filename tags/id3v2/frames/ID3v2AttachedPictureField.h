#pragma once

#include "tags/id3v2/ID3v2TagHelper.h"
#include "tags/id3v2/frames/ID3v2BaseTagField.h"

namespace zelvic {

// An attached picture (APIC, or PIC of version 2.2).
class TQFDID3v2AttachedPictureField : public TQFDID3v2BaseTagField {
  public:
    using TQFDID3v2BaseTagField::TQFDID3v2BaseTagField;
    TQFDID3v2AttachedPictureField() : TQFDID3v2BaseTagField("APIC") {}

    // Picture data of more than 64 bytes with a MIME type.
    bool GetExists() const override;
    void Clear() override;

    // The version 2.2 body: a three-letter image format instead of a MIME type.
    void LoadFromStreamID3v22(ByteReader& body);
    void AssignFromAPIC(const TQFDID3v2AttachedPictureField& other);
    // MIME type from the extension, data from the whole file; a file that cannot
    // be read (or is no regular file) leaves no data and is logged. A file of
    // more than 64 MB is refused with EQFDAudioFile.
    void LoadPictureFromFile(const std::string& fileName);
    static constexpr uint64_t kMaxPictureFileSize = uint64_t(64) << 20;
    void LoadPictureFromStream(TQFDStream& stream);
    void SavePictureToStream(TQFDStream& stream) const { stream.Write(FData); }
    // Writes the picture into folder under a name made from its description
    // (or a GUID / "No Description. (Index n)"), never over an existing file.
    // Returns the file written, "" when nothing could be written.
    std::string SavePictureToFilename(const std::string& folder, int index, bool rename,
                                      bool nameByGUID, const std::string& prefix) const;
    std::string GetFileExtension() const { return ExtensionFromMIME(FMIMEType); }
    size_t PictureSize() const { return FData.size(); }
    std::string PictureTypeDisplay() const { return GetPictureTypeDisplay(FPictureType); }
    static std::string GetPictureTypeDisplay(int value);
    static std::string MIMEFromExtension(const std::string& extension);
    static std::string ExtensionFromMIME(const std::string& mime);

    const std::string& ID() const { return FID; }
    TID3v2TextEncoding TextEncoding() const { return FTextEncoding; }
    const std::string& MIMEType() const { return FMIMEType; }
    void SetMIMEType(std::string m) { FMIMEType = std::move(m); }
    uint8_t PictureType() const { return FPictureType; }
    void SetPictureType(uint8_t t) { FPictureType = t; }
    const std::string& Description() const { return FDescription; }
    void SetDescription(std::string d) { FDescription = std::move(d); }
    const std::string& Data() const { return FData; }
    void SetData(std::string d) { FData = std::move(d); }

    void CalculateFrameSize(TID3v2TagModes modes) override;
    std::string ToXML() const override;
    const char* ClassName() const override { return "TQFDID3v2AttachedPictureField"; }
    void Describe(TTagFieldInfo& info) const override {
        info.Description = FDescription;
        info.MIMEType = FMIMEType;
        info.PictureType = FPictureType;
        info.ByteSize = FData.size();
    }

  protected:
    void Parse(ByteReader& body, bool unsynchronised) override;
    void WriteBody(TQFDStream& stream, TID3v2TagModes modes) override;

  private:
    void FixMIMEFromData();

    std::string FID;
    TID3v2TextEncoding FTextEncoding = teLatin1;
    std::string FMIMEType;
    uint8_t FPictureType = 0;
    std::string FDescription;
    std::string FData;
    TID3v2TextEncoding FWriteEncoding = teLatin1;
};

} // namespace zelvic
