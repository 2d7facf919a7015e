/*
 * Holds a play count and maps it to a frame body of fixed size. Parse and WriteBody use the same
 * byte order, so a count written here is read back unchanged.
 */
#pragma once

#include "tags/id3v2/frames/ID3v2BaseTagField.h"

namespace zelvic {

// A play counter (PCNT). The counter is kept as 32 bits little-endian, the
// form the program has always written.
class TQFDID3v2PCNTField : public TQFDID3v2BaseTagField {
  public:
    using TQFDID3v2BaseTagField::TQFDID3v2BaseTagField;
    explicit TQFDID3v2PCNTField(uint32_t counter)
        : TQFDID3v2BaseTagField("PCNT"), FCounter(counter) {}

    // Zero means absent, so Clear needs no separate flag.
    bool GetExists() const override { return FCounter != 0; }
    void Clear() override { FCounter = 0; }
    uint32_t Counter() const { return FCounter; }
    void SetCounter(uint32_t c) { FCounter = c; }

    void CalculateFrameSize(TID3v2TagModes) override { FFrameSize = 4; }
    std::string ToXML() const override;
    const char* ClassName() const override { return "TQFDID3v2PCNTField"; }
    void Describe(TTagFieldInfo& info) const override { info.Number = FCounter; }

  protected:
    void Parse(ByteReader& body, bool) override { FCounter = body.U32LE(); }
    // Lowest byte first: 258 goes out as 02 01 00 00, matching the size of 4 set above.
    void WriteBody(TQFDStream& stream, TID3v2TagModes) override { stream.WriteU32LE(FCounter); }

  private:
    uint32_t FCounter = 0;
};

} // namespace zelvic
