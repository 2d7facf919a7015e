#pragma once

#include "tags/AbstractTagField.h"
#include "tags/PictureTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvic {

class TQFDID3v2AttachedPictureField;

// A picture item of an APEv2 tag: its key names the picture type, its value is
// a description ending in NUL followed by the picture data.
class TQFDAPE2ImageField : public TQFDAbstractTagField {
  public:
    // The picture type a key names (ignoring case), -1 when it names none.
    static int PictureTypeOfKey(std::string_view key);

    explicit TQFDAPE2ImageField(std::string key)
        : TQFDAbstractTagField(std::move(key), true), FPictureType(PictureTypeOfKey(FKey)) {}

    bool GetExists() const override { return !FData.empty(); }
    void Clear() override;
    // Takes the item's value as read from a tag.
    void LoadValue(std::string_view value, uint32_t flags);
    void LoadFromStream(ByteReader& value, bool) override { LoadValue(value.Rest(), FFlags); }
    // The whole item: value size, item flags 2 (binary), key, NUL, description,
    // NUL, picture data.
    void SaveToStream(TQFDStream& stream) override;
    std::string Render() const;
    // Takes type, description and data of an ID3v2 picture; the key becomes the
    // name of the type (types beyond 20 are "Other").
    void AssignFromAPIC(const TQFDID3v2AttachedPictureField& picture);

    // "Image/jpg" or "Image/png" by the data's first bytes, else "Unknown".
    std::string MIME() const;
    // The standard MIME type of the data, "" when neither JPEG nor PNG.
    std::string StandardMIME() const;
    // Writes the picture into folder the way ID3v2 pictures are written; data
    // that is neither JPEG nor PNG writes nothing and returns "".
    std::string SavePictureToFilename(const std::string& folder, int index, bool rename,
                                      bool nameByGUID, const std::string& prefix) const;

    uint32_t TagLength() const { return FTagLength; }
    uint32_t Flags() const { return FFlags; }
    bool IsImage() const { return true; }
    bool IsCopyNeeded() const { return true; }
    int PictureType() const { return FPictureType; }
    const std::string& ImageDescription() const { return FDescription; }
    void SetImageDescription(std::string d) { FDescription = std::move(d); }
    const std::string& Data() const { return FData; }
    void SetData(std::string d) { FData = std::move(d); }
    uint32_t PictureSize() const { return static_cast<uint32_t>(FData.size()); }

    std::string ToString() const override;
    std::string ToXML() const override;
    void Describe(TTagFieldInfo& info) const override;
    const char* ClassName() const override { return "TQFDAPE2ImageField"; }

  private:
    int FPictureType = -1;
    std::string FDescription;
    std::string FData;
    uint32_t FTagLength = 0;
    uint32_t FFlags = 2;
};

} // namespace zelvic
