#pragma once

#include "tags/id3v2/ID3v2TagHelper.h"
#include "tags/id3v2/frames/ID3v2BaseTagField.h"

#include <string>
#include <utility>
#include <vector>

namespace zelvic {

// A T*** text frame (also TMOO, TSO2, TCMP).
class TQFDID3v2TextField : public TQFDID3v2BaseTagField {
  public:
    using TQFDID3v2BaseTagField::TQFDID3v2BaseTagField;
    TQFDID3v2TextField(std::string key, std::string content)
        : TQFDID3v2BaseTagField(std::move(key)) {
        SetContent(std::move(content));
    }

    // Not empty; for TBPM an integer above 0.
    bool GetExists() const override;
    void Clear() override {
        FContent.clear();
        FValues.clear();
    }
    // The text. Several values read from one frame (version 2.4 separates them
    // by NUL) are joined by "," as the artist list is; TPE1, TIPL and TMCL keep
    // their NUL separators until the conversions and getters made for them.
    const std::string& Content() const { return FContent; }
    // The separate values, for formats that write each under its own key: one
    // value for a plain text, none for an empty one.
    const std::vector<std::string>& Values() const { return FValues; }
    // One value.
    void SetContent(std::string content);
    // Several values; the content becomes them joined by ",".
    void SetValues(std::vector<std::string> values);
    TID3v2TextEncoding TextEncoding() const { return FTextEncoding; }

    void CalculateFrameSize(TID3v2TagModes modes) override;
    // A recording date written for version 2.3 becomes TYER, TDAT and TIME.
    void SaveToStream(TQFDStream& stream, TID3v2TagModes modes) override;
    using TQFDID3v2BaseTagField::SaveToStream;
    std::string WriteKey(TID3v2TagModes modes) const override;
    std::string ToString() const override;
    std::string ToXML() const override;
    const char* ClassName() const override { return "TQFDID3v2TextField"; }
    std::string ContentText() const override { return FContent; }
    void Describe(TTagFieldInfo& info) const override { info.Content = FContent; }
    // Version 2.3 frames are kept under their version 2.4 keys (TYER with TDAT and
    // TIME as one TDRC); the frames as the file had them are remembered for showing
    // until the content changes.
    using TReadFrame = std::pair<std::string, std::string>; // key, text
    void SetAsRead(std::vector<TReadFrame> frames) { FAsRead = std::move(frames); }
    const std::vector<TReadFrame>& AsRead() const { return FAsRead; }
    void DescribeAsRead(std::vector<TTagFieldInfo>& out) const override;

  protected:
    void Parse(ByteReader& body, bool unsynchronised) override;
    void WriteBody(TQFDStream& stream, TID3v2TagModes modes) override;

  private:
    std::string FContent;
    std::vector<std::string> FValues;
    std::vector<TReadFrame> FAsRead;
    TID3v2TextEncoding FTextEncoding = teLatin1;
    // What CalculateFrameSize decided to write.
    std::string FWriteContent;
    TID3v2TextEncoding FWriteEncoding = teLatin1;
};

} // namespace zelvic
