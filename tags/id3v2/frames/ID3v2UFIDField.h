/*
 * Holds an owner and an identifier between reading and writing: Parse fills both, Describe hands
 * both out, and CalculateFrameSize and WriteBody turn them back into a body.
 */
#pragma once

#include "tags/id3v2/frames/ID3v2BaseTagField.h"

namespace zelvic {

// A unique file identifier (UFID): the owner and the identifier bytes (kept as
// Latin-1 text, so any bytes survive).
class TQFDID3v2UFIDField : public TQFDID3v2BaseTagField {
  public:
    using TQFDID3v2BaseTagField::TQFDID3v2BaseTagField;
    TQFDID3v2UFIDField(std::string owner, std::string content)
        : TQFDID3v2BaseTagField("UFID"), FOwnerID(std::move(owner)), FContent(std::move(content)) {}

    // An owner without identifier bytes does not make the field exist.
    bool GetExists() const override { return !FContent.empty(); }
    // The owner stays, so a SetContent after Clear puts the new identifier under the same owner.
    void Clear() override { FContent.clear(); }
    const std::string& OwnerID() const { return FOwnerID; }
    const std::string& Content() const { return FContent; }
    void SetContent(std::string c) { FContent = std::move(c); }

    void CalculateFrameSize(TID3v2TagModes modes) override;
    const char* ClassName() const override { return "TQFDID3v2UFIDField"; }
    // Leaves out the owner; Describe gives both.
    std::string ContentText() const override { return FContent; }
    void Describe(TTagFieldInfo& info) const override {
        info.Owner = FOwnerID;
        info.Content = FContent;
    }

  protected:
    void Parse(ByteReader& body, bool unsynchronised) override;
    void WriteBody(TQFDStream& stream, TID3v2TagModes modes) override;

  private:
    std::string FOwnerID;
    std::string FContent;
};

} // namespace zelvic
