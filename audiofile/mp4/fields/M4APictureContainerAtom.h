#pragma once

#include "tags/AbstractTagField.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelvic {

// One picture of a "covr" item: its data type (13 JPEG, 14 PNG) and bytes.
struct TQFDM4APicture {
    uint32_t Type = 0;
    std::string Data;
    // "image/jpeg", "image/png", or from the bytes when the type says neither.
    std::string MIMEType() const;
};

// The "covr" item: one "data" atom per picture. It exists when it holds one.
class TQFDM4APictureContainerAtom : public TQFDAbstractTagField {
  public:
    static constexpr uint32_t kJPEG = 13;
    static constexpr uint32_t kPNG = 14;

    explicit TQFDM4APictureContainerAtom(std::string key = "covr")
        : TQFDAbstractTagField(std::move(key), true) {}

    bool GetExists() const override { return !FPictures.empty(); }
    void Clear() override { FPictures.clear(); }
    std::vector<TQFDM4APicture>& Pictures() { return FPictures; }
    const std::vector<TQFDM4APicture>& Pictures() const { return FPictures; }
    void AddPicture(uint32_t type, std::string data);

    // Atoms other than "data" and pictures without bytes are passed over;
    // JFIF data is typed JPEG whatever its atom says.
    void LoadFromStream(ByteReader& item, bool) override;
    void SaveToStream(TQFDStream& stream) override;
    // 8 + the sum of (16 + picture size).
    int64_t GetFrameSize() const override;
    void Describe(TTagFieldInfo& info) const override;
    std::string ToString() const override;
    std::string ToXML() const override;
    const char* ClassName() const override { return "TQFDM4APictureContainerAtom"; }

  private:
    std::vector<TQFDM4APicture> FPictures;
};

} // namespace zelvic
