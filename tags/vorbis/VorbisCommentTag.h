#pragma once

#include "tags/AbstractTagClass.h"
#include "tags/vorbis/FLACPicture.h"
#include "tags/vorbis/VorbisCommentField.h"
#include "tags/vorbis/VorbisCommentPropertyGetter.h"
#include "tags/vorbis/VorbisCommentTagIterator.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

class TQFDID3v2AttachedPictureField;

// Where one metadata block of a FLAC file lies: the body's position and length.
struct TFLACBlockPosition {
    int64_t Offset = 0;
    uint32_t Length = 0;
};

// A Vorbis comment: a vendor string and NAME=value fields, the body of a FLAC
// VORBIS_COMMENT block or of the Ogg Vorbis comment header packet, with the
// pictures of a FLAC file beside the fields.
//
// Names are upper-cased when read, legacy names renamed, and the values of a
// name that appears several times kept together in one field. Values are UTF-8,
// line breaks as they were read.
class TQFDAudioFileVorbisCommentTag : public TQFDAbstractTagClass {
  public:
    TQFDAudioFileVorbisCommentTag();

    static constexpr const char* kFLACVendor = "reference libFLAC 1.1.0 20030126";
    static constexpr const char* kOggVendor = "Xiph.Org libVorbis I 20020717";
    // A body with more fields is taken for damage.
    static constexpr uint32_t kMaxComments = 10000;
    // The field in which Ogg comments carry FLAC picture blocks, in base64.
    static constexpr const char* kOggPictureKey = "METADATA_BLOCK_PICTURE";

    std::string GetVersion() const override { return kNotAvailable; }
    // The body's size: vendor, count and every field that exists.
    int64_t GetSize() const override;
    // Reads a comment body at offset, up to the end of the stream.
    void LoadFromStream(TQFDStream& stream, const std::string& fileName, int64_t offset,
                        TSeekOrigin origin) override;
    // Reads a comment body of length bytes at offset (a FLAC block); the tag
    // becomes a FLAC one. A body that runs past the end of the stream reads
    // as an erroneous one.
    void LoadFromBlock(TQFDStream& stream, const std::string& fileName, int64_t offset,
                       uint32_t length);
    // Reads a whole Ogg comment header packet (0x03 "vorbis" and the body);
    // offset is where it lies in the file, for the listings. The tag becomes
    // an Ogg one; its METADATA_BLOCK_PICTURE fields become pictures (those
    // that do not decode stay text).
    void LoadFromPacket(std::string_view packet, const std::string& fileName, int64_t offset);
    // Reads a body from bytes; the common part of the loads.
    void LoadFromBody(ByteReader& body, const std::string& fileName);
    // The body (for Ogg with 0x03 "vorbis" in front, the pictures as
    // METADATA_BLOCK_PICTURE fields at the end; no framing bit).
    void SaveToStream(TQFDStream& stream) override;
    std::string GetContentByKey(std::string_view key) const override;
    int32_t GetContentByKeyAsInteger(std::string_view key) const override;
    bool GetIsEmpty() const override;

    // The field with that name (ignoring case), or nullptr.
    TQFDVorbisCommentField* FindField(std::string_view key) const;
    // The first field with the name takes the value (one value); a missing
    // field is appended. Setting Q9_RATING also sets RATING to the five-star
    // rating it makes (empty below one star).
    void SetContentByKey(std::string_view key, const std::string& value);
    // Several values under one name.
    void SetValuesByKey(std::string_view key, std::vector<std::string> values);
    // Empties every field and picture.
    void Clear();
    // Removes every field and picture.
    void ClearAll();
    // Removes the fields the program knows, except the replay gain ones;
    // pictures and unknown fields stay. Replay gain fields are kept whatever
    // the flag says.
    void ClearVorbisTag(bool preserveReplayGain);
    // The vendor of a new comment of that kind.
    void SetIsFLAC(bool isFLAC);
    bool IsFLAC() const { return FIsFLAC; }
    bool HasPictures() const { return FVorbisIterator->APICCount() > 0; }
    bool ContainsOggSegments() const;

    // Loads the PICTURE blocks of a FLAC file; a block that does not parse is
    // logged and left out (the file rewrite keeps its bytes).
    void LoadPictures(TQFDStream& stream, const std::vector<TFLACBlockPosition>& blocks);
    void AddPictureFromAPIC(const TQFDID3v2AttachedPictureField& apic);
    void AddPicture(std::unique_ptr<TFLACPicture> picture);
    // Every picture as a PICTURE block (none flagged the last).
    void SavePicturesToStream(TQFDStream& stream);
    // Reads the comment header of an Ogg Vorbis file, whatever pages it spans.
    // Throws EQFDFileOpen when the file cannot be opened, EQFDAudioFile when it
    // has no complete comment header.
    void LoadVorbisTagsFromOggFile(const std::string& fileName);

    TVorbisCommentTagIterator* Iterator() const { return FVorbisIterator; }
    TQFDAudioFileVorbisCommentPropertyGetter* Getter() const { return FVorbisGetter; }
    // The fields that are not pictures, in list order.
    std::vector<TQFDVorbisCommentField*> Fields() const;

    uint32_t VendorLength() const { return static_cast<uint32_t>(VendorName.size()); }
    std::string VendorName;
    // Entries read; with several values per name more than the fields.
    uint32_t CommentCount = 0;
    // The body could not be read: a NUL in the vendor, too many fields, or
    // a vendor longer than the body.
    bool IsErrorFile = false;
    // A field's length ran past the body: what followed it could not be read.
    bool LostFields = false;
    // Where the last field read ends (relative to the start of what was
    // loaded: the packet, the block or the stream).
    int64_t EndPosition = 0;

  private:
    TQFDVorbisCommentField* AppendField(std::string key, std::string value);
    void ParseFields(ByteReader& body, uint32_t count);
    void ConvertAfterLoad(bool repeatedArtist);
    void TakeOggPictures();
    std::vector<TQFDVorbisCommentField> OggPictureFields() const;

    bool FIsFLAC = true;
    TVorbisCommentTagIterator* FVorbisIterator;
    TQFDAudioFileVorbisCommentPropertyGetter* FVorbisGetter;
};

} // namespace zelvic
