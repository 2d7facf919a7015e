#pragma once

#include "audiofile/mp4/M4APropertyGetter.h"
#include "audiofile/mp4/M4ATagIterator.h"
#include "tags/AbstractTagClass.h"
#include "tags/TagRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

class TQFDID3v2AttachedPictureField;
class TQFDM4ACustomField;

// The item list of an MP4 file, as the "meta" atom in "moov"/"udta" holds it:
// a handler ("hdlr"), the items ("ilst") and padding ("free").
//
// Reading finds the item list by its name among the children of "meta" and
// reads every item it can; an item list that lies about its sizes ends where
// the lie starts. Children of "meta" other than the handler, the item list and
// padding are kept and written back after the items.
class TM4ATag : public TQFDAbstractTagClass {
  public:
    static constexpr uint32_t kDefaultFreeSize = 2048;

    TM4ATag();

    std::string GetVersion() const override { return "AAC"; }
    // The size of the meta atom read.
    int64_t GetSize() const override { return FTagSize; }
    // offset is the meta atom's position plus 8: the header and the version
    // and flags word are passed over as the reader sees them.
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset,
                        TSeekOrigin origin) override;
    // The whole meta atom, padded with the free size read (2048 when there was
    // none). Throws EQFDAudioFile when the items do not fit an atom.
    void SaveToStream(TQFDStream& stream) override;
    // The meta atom with a "free" atom of freeSize bytes (0: none; else at
    // least 8).
    std::string Render(uint64_t freeSize) const;
    // The bytes of the meta atom SaveToStream writes.
    uint64_t GetMetaDataSize() const { return MetaSizeWithout() + PaddingToWrite(); }
    // The bytes of the meta atom without any padding.
    uint64_t MetaSizeWithout() const;
    std::string GetContentByKey(std::string_view) const override { return {}; }
    int32_t GetContentByKeyAsInteger(std::string_view) const override { return -1; }
    bool GetIsEmpty() const override { return FTagList.empty(); }

    // Removes the items the conversion from the model writes again.
    void PrepareForSave();
    // Removes the "sutr" items.
    void ClearSubtracks();
    void Clear();

    // Each appends a new item; none replaces one.
    void SetContentByKey(std::string_view key, const std::string& value);
    void SetContentByKey(std::string_view key, std::vector<std::string> values);
    void SetIntegerContentByKey(std::string_view key, int16_t value);
    void SetTrackContentByKey(std::string_view key, const TQFDAudioFileTrackRecord& value);
    void SetBooleanByKey(std::string_view key, bool value);
    // The picture goes into the last "covr" item with that key, which is made
    // when there is none: every picture of a tag sits in one item, as readers
    // expect.
    void SetPictureContentByKey(std::string_view key, const TQFDID3v2AttachedPictureField& picture);
    // A "----" item of the iTunes namespace with that description.
    void SetCustomContentByKey(std::string_view description, const std::string& value);
    // The same, in place of every iTunes item of that description (letter case ignored).
    void ReplaceCustomContentByKey(std::string_view description, const std::string& value);
    // The first "----" item with exactly that description, any namespace.
    const TQFDM4ACustomField* CustomItem(std::string_view description) const;

    uint32_t FreeSize() const { return FFreeSize; }
    TM4ATagIterator* Iterator() const { return FM4AIterator; }
    TQFDAudioFileM4APropertyGetter* Getter() const { return FM4AGetter; }
    // The whole meta atom's bytes read from a buffer (header included);
    // offset is where it lies in its file.
    void LoadFromBytes(std::string_view meta, int64_t offset);

  private:
    void Parse(ByteReader& meta);
    void ParseItems(ByteReader& ilst);
    uint64_t PaddingToWrite() const { return FFreeSize ? FFreeSize : kDefaultFreeSize; }
    void RemoveKeys(std::initializer_list<std::string_view> keys);
    void Loaded();

    uint32_t FFreeSize = 0;
    int64_t FTagSize = 0;
    std::vector<std::string> FOtherAtoms;
    TM4ATagIterator* FM4AIterator;
    TQFDAudioFileM4APropertyGetter* FM4AGetter;
};

} // namespace zelvic
