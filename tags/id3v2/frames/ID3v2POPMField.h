/*
 * Keeps a rating together with the e-mail of its giver and a play counter, which are read and
 * written around it in the order e-mail, rating, counter. The rating alone decides whether the
 * frame exists; the other two are just carried along.
 */
#pragma once

#include "tags/id3v2/frames/ID3v2BaseTagField.h"

namespace zelvic {

// A popularimeter (POPM): who rated, the rating byte and a play counter kept
// as the raw bytes it was read with.
class TQFDID3v2POPMField : public TQFDID3v2BaseTagField {
  public:
    using TQFDID3v2BaseTagField::TQFDID3v2BaseTagField;
    TQFDID3v2POPMField(std::string email, uint8_t rating)
        : TQFDID3v2BaseTagField("POPM"), FEMail(std::move(email)), FRating(rating) {}

    bool GetExists() const override { return FRating != 0; }
    // E-mail and counter stay, so a later SetRating with a nonzero value brings the frame back
    // with both.
    void Clear() override { FRating = 0; }
    const std::string& EMail() const { return FEMail; }
    void SetEMail(std::string e) { FEMail = std::move(e); }
    uint8_t Rating() const { return FRating; }
    void SetRating(uint8_t r) { FRating = r; }
    const std::string& Counter() const { return FCounter; }

    void CalculateFrameSize(TID3v2TagModes modes) override;
    std::string ToXML() const override;
    const char* ClassName() const override { return "TQFDID3v2POPMField"; }
    std::string ContentText() const override { return std::to_string(FRating); }
    void Describe(TTagFieldInfo& info) const override {
        info.Owner = FEMail;
        info.Rating = FRating;
    }

  protected:
    void Parse(ByteReader& body, bool unsynchronised) override;
    void WriteBody(TQFDStream& stream, TID3v2TagModes modes) override;

  private:
    std::string FEMail;
    uint8_t FRating = 0;
    // Filled by Parse alone and written back byte for byte, whatever its length. It is empty in a
    // frame built from an e-mail and a rating.
    std::string FCounter;
};

} // namespace zelvic
