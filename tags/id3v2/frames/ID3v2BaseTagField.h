#pragma once

#include "tags/AbstractTagField.h"
#include "tags/id3v2/ID3v2FrameHeader.h"
#include "tags/id3v2/ID3v2TagModes.h"

#include <cstdint>
#include <string>

namespace zelvic {

// Base of every ID3v2 frame. The container hands each frame a reader over
// exactly its body, so a frame can never read into its neighbours; the frame
// then parses what it got (Parse) and writes itself on save (WriteBody) after
// its body size was computed for the modes (CalculateFrameSize).
class TQFDID3v2BaseTagField : public TQFDAbstractTagField {
  public:
    explicit TQFDID3v2BaseTagField(std::string key) : TQFDAbstractTagField(std::move(key), true) {}
    // The key is the given one when not empty, else the header's.
    TQFDID3v2BaseTagField(const TID3v2FrameHeader& header, const std::string& key);
    // The key is the given one when not empty, else the header's key converted.
    TQFDID3v2BaseTagField(const TID3v22FrameHeader& header, const std::string& key);

    bool GetExists() const override { return true; }
    int64_t GetFrameSize() const override { return FFrameSize; }
    int64_t TotalFrameSize() const { return FFrameSize + 10; }
    bool DataLengthIndicator() const { return FDataLengthIndicator; }
    void SetOffsetInStream(int64_t offset) { FOffsetInStream = offset; }

    // body holds exactly the frame's body (after a data length field); with
    // unsynchronization it is restored before it is parsed. Never throws for
    // malformed content.
    void LoadFromStream(ByteReader& body, bool unsynchronization) override;
    void SaveToStream(TQFDStream& stream) override { SaveToStream(stream, TID3v2TagModes()); }
    // Sets FrameSize to the size of the body SaveToStream will write.
    virtual void CalculateFrameSize(TID3v2TagModes modes) = 0;
    // Header (key, size, two zero flag bytes) and body.
    virtual void SaveToStream(TQFDStream& stream, TID3v2TagModes modes);
    // The key written under the modes (TDRC may become TYER, and so on).
    virtual std::string WriteKey(TID3v2TagModes) const { return FKey; }

    std::string ToString() const override;
    std::string ToXML() const override;
    const char* ClassName() const override { return "TQFDID3v2BaseTagField"; }

  protected:
    // The examiner's line of a frame with a description and a text.
    std::string DescribedXML(const std::string& description, const std::string& content) const;
    // "Key: ..., Language: ..., Description: ..., Content: ..., Class: ..., Exists: ...".
    std::string DescribedString(const std::string& language, const std::string& description,
                                const std::string& content) const;

    // unsynchronised: the body was restored from unsynchronised bytes.
    virtual void Parse(ByteReader& body, bool unsynchronised) = 0;
    virtual void WriteBody(TQFDStream& stream, TID3v2TagModes modes) = 0;

    int64_t FFrameSize = 0;
    // The body size the header claimed, before it was cut to the bytes there.
    int64_t FClaimedSize = 0;
    bool FDataLengthIndicator = false;
};

} // namespace zelvic
