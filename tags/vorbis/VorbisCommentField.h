#pragma once

#include "tags/AbstractTagField.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelvic {

// One NAME=value field of a Vorbis comment. A name that appears several times
// in a comment is one field with several values: Content() joins them by ","
// (the way ID3v2 text frames join theirs), Values() keeps them apart, and the
// field is written back as one NAME=value entry per value.
class TQFDVorbisCommentField : public TQFDAbstractTextField {
  public:
    TQFDVorbisCommentField(std::string key, std::string value);

    // One value ("" leaves none).
    void SetValue(const std::string& value) override;
    void SetValues(std::vector<std::string> values);
    // Appends a value; an empty one is no value.
    void AddValue(std::string value);
    const std::vector<std::string>& Values() const { return FValues; }
    void Clear() override { SetValue({}); }

    // The bytes the field takes when written: a 32-bit length and NAME=value
    // for each value.
    int64_t GetFrameSize() const override;
    // A comment body is read by the tag; a lone field has nothing to read.
    void LoadFromStream(ByteReader&, bool) override {}
    // Every value as its own entry.
    void SaveToStream(TQFDStream& stream) override;
    const char* ClassName() const override { return "TQFDVorbisCommentField"; }

    // One of the five REPLAYGAIN_ names.
    bool GetIsReplayGainField() const;
    // One of the names the program itself reads and writes.
    bool GetKnowField() const;
    // Copied as it is when a tag is rebuilt from the model: a replay gain
    // field, Q9_SUBTRACKS, or a field the program does not know.
    bool GetIsCopyNeeded() const;

    // The length the (last) entry was read with.
    uint32_t TagLength = 0;
    // The text holds "OggS": with a reader that does not join the pages of a
    // packet, a sign of a comment read across them.
    bool ContainsOggS() const;

  private:
    std::vector<std::string> FValues;
};

} // namespace zelvic
