/*
 * Keeps one address as a string: Parse or SetURL stores it, GetExists tests it for emptiness, and
 * CalculateFrameSize and WriteBody encode it as Latin-1 without a terminator.
 */
#pragma once

#include "tags/id3v2/frames/ID3v2BaseTagField.h"

namespace zelvic {

// A URL frame (W*** except WXXX): the whole body is the Latin-1 address.
class TQFDID3v2WebField : public TQFDID3v2BaseTagField {
  public:
    using TQFDID3v2BaseTagField::TQFDID3v2BaseTagField;
    TQFDID3v2WebField(std::string key, std::string url)
        : TQFDID3v2BaseTagField(std::move(key)), FURL(std::move(url)) {}

    bool GetExists() const override { return !FURL.empty(); }
    void Clear() override { FURL.clear(); }
    const std::string& URL() const { return FURL; }
    void SetURL(std::string url) { FURL = std::move(url); }

    // Must count just the bytes WriteBody emits, so both leave out the terminator.
    void CalculateFrameSize(TID3v2TagModes modes) override;
    // Gives an empty string for an empty address, otherwise one escaped element.
    std::string ToXML() const override;
    const char* ClassName() const override { return "TQFDID3v2WebField"; }
    std::string ContentText() const override { return FURL; }
    void Describe(TTagFieldInfo& info) const override { info.Content = FURL; }

  protected:
    void Parse(ByteReader& body, bool unsynchronised) override;
    void WriteBody(TQFDStream& stream, TID3v2TagModes modes) override;

  private:
    std::string FURL;
};

} // namespace zelvic
