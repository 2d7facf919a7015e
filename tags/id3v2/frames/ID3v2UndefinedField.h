/*
 * Carries a frame body through as opaque bytes: Parse copies whatever is left of it, and
 * CalculateFrameSize and WriteBody give back the same bytes whatever the tag modes.
 */
#pragma once

#include "tags/id3v2/frames/ID3v2BaseTagField.h"

namespace zelvic {

// Any frame kept as its raw body (PRIV, GEOB, SYLT, experimental and unknown
// keys, ...), written back unchanged.
class TQFDID3v2UndefinedField : public TQFDID3v2BaseTagField {
  public:
    using TQFDID3v2BaseTagField::TQFDID3v2BaseTagField;
    TQFDID3v2UndefinedField(std::string key, std::string data)
        : TQFDID3v2BaseTagField(std::move(key)), FData(std::move(data)) {}

    // A frame with an empty body counts as absent.
    bool GetExists() const override { return !FData.empty(); }
    void Clear() override { FData.clear(); }
    const std::string& Data() const { return FData; }

    void CalculateFrameSize(TID3v2TagModes) override {
        FFrameSize = static_cast<int64_t>(FData.size());
    }
    const char* ClassName() const override { return "TQFDID3v2UndefinedField"; }
    // Gives only the length, as the bytes need not be text.
    void Describe(TTagFieldInfo& info) const override { info.ByteSize = FData.size(); }

  protected:
    // The field owns its copy and does not depend on the reader's buffer.
    void Parse(ByteReader& body, bool) override { FData = std::string(body.Rest()); }
    void WriteBody(TQFDStream& stream, TID3v2TagModes) override { stream.Write(FData); }

  private:
    std::string FData;
};

} // namespace zelvic
