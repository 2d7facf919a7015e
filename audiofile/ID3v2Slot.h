#pragma once

#include <cstdint>
#include <string>

#include "tags/AbstractTagClass.h"
#include "tags/EmptyPropertyGetter.h"

namespace zelvic {

// Until the ID3v2 tag container is part of the build, the audio file object
// measures a leading ID3v2 tag with this header-only reader, so that positions
// and the stream search are right; it knows no frames.
class TID3v2SlotTag : public TQFDAbstractTagClass {
public:
    TID3v2SlotTag() {
        FName = "ID3v2";
        FTagIterator = std::make_unique<TAbstractTagIterator>(FTagList);
        FPropertyGetter = std::make_unique<TQFDEmptyPropertyGetter>(FTagIterator.get());
    }
    std::string GetVersion() const override { return std::to_string(FMajor) + "." + std::to_string(FMinor); }
    int32_t GetSize() const override { return FExists ? FSize + 10 : 0; }
    void LoadFromStream(TQFDStream& stream, const std::string&, int64_t offset, TSeekOrigin origin) override {
        Clear();
        const int64_t start = stream.Seek(offset, origin);
        uint8_t h[10] = {};
        if (stream.Read(h, 10) != 10 || h[0] != 'I' || h[1] != 'D' || h[2] != '3') return;
        FMajor = h[3];
        FMinor = h[4];
        FSize = static_cast<int32_t>((uint32_t(h[6]) << 21) + (uint32_t(h[7]) << 14) + (uint32_t(h[8]) << 7) + h[9]);
        if (FSize > stream.GetSize()) FSize = 0;
        FExists = FSize > 0 && FMajor >= 2 && FMajor <= 4;
        FOffsetInStream = static_cast<int32_t>(start);
    }
    void SaveToStream(TQFDStream&) override {}
    std::string GetContentByKey(std::string_view) const override { return {}; }
    int32_t GetContentByKeyAsInteger(std::string_view) const override { return -1; }
    bool GetIsEmpty() const override { return false; }
    void Clear() {
        FTagList.clear();
        FExists = false;
        FSize = 0;
    }
    void SetFastDecoding(bool) {}

private:
    int FMajor = 4, FMinor = 0;
    int32_t FSize = 0;
};

} // namespace zelvic
