#pragma once

#include "audiofile/wav/WAVCommentField.h"
#include "tags/AbstractTagClass.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

// Where a LIST INFO chunk's fields start (behind the "INFO" type) and the
// chunk's size field (the type included).
struct TWavInfoChunk {
    uint64_t Position = 0;
    uint32_t Size = 0;
};

// The fields of a WAV file's LIST INFO chunk, in file order.
class TQFDWavTag : public TQFDAbstractTagClass {
  public:
    TQFDWavTag();

    std::string GetVersion() const override { return kNotAvailable; }
    // 4 (the "INFO" type) + the sizes of the existing fields: the LIST
    // chunk's size field.
    int64_t GetSize() const override;
    // Reads the fields from offset up to the end of the chunk whose size was
    // given with SetLISTSize. A field that cannot be read whole ends the load;
    // "cue ", "LIST" and an identifier holding "smp" end it too.
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset,
                        TSeekOrigin origin) override;
    // The fields of every LIST INFO chunk of a file: a later chunk's value
    // replaces an earlier one of the same identifier, in the earlier's place.
    void LoadInfoChunks(TQFDStream& stream, const std::vector<TWavInfoChunk>& chunks);
    // The existing fields in list order.
    void SaveToStream(TQFDStream& stream) override;
    std::string GetContentByKey(std::string_view) const override { return {}; }
    int32_t GetContentByKeyAsInteger(std::string_view) const override { return -1; }
    bool GetIsEmpty() const override { return false; }

    // The first field with that identifier (ignoring case) takes the value;
    // a missing one is appended.
    void SetContentByKey(std::string_view key, const std::string& value);
    // Appends a field even when one with that identifier exists.
    void AddField(std::string_view key, const std::string& value);
    void Clear();
    // Removes the first field of each numeric identifier the model rewrites.
    void ClearIntegerTags();

    int64_t EndPosition() const { return FEndPosition; }
    uint32_t LISTSize() const { return FLISTSize; }
    // The LIST chunk's size field; the fields take it less the type.
    void SetLISTSize(uint32_t listSize) { FLISTSize = listSize >= 4 ? listSize - 4 : 0; }
    const TQFDWAVCommentField* Field(size_t index) const;

  private:
    void LoadFields(TQFDStream& stream, int64_t offset, bool merge);

    int64_t FEndPosition = 0;
    uint32_t FLISTSize = 0;
};

} // namespace zelvic
