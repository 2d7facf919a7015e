/*
 * Moves a frame between its bytes and its fields on behalf of the derived frame classes. On
 * reading, Parse gets a reader at the start of the body, with unsynchronisation undone first where
 * asked. On writing, CalculateFrameSize settles the body size, the ten-byte header goes out and
 * WriteBody follows. FFrameSize serves both directions: first the size read, later the size to be
 * written.
 */
#include "tags/id3v2/frames/ID3v2BaseTagField.h"

#include "tags/AudioFileHelper.h"
#include "tags/TextCodec.h"
#include "tags/id3v2/ID3v2TagHelper.h"

namespace zelvic {

TQFDID3v2BaseTagField::TQFDID3v2BaseTagField(const TID3v2FrameHeader& header,
                                             const std::string& key)
    : TQFDAbstractTagField(key.empty() ? header.Key : key, true),
      FFrameSize(static_cast<int64_t>(header.Size)), FClaimedSize(header.Size),
      FDataLengthIndicator(header.DataLengthIndicator) {}

TQFDID3v2BaseTagField::TQFDID3v2BaseTagField(const TID3v22FrameHeader& header,
                                             const std::string& key)
    : TQFDAbstractTagField(key.empty() ? TID3v2TagHelper::ConvertID3v22Key(header.Key) : key, true),
      FFrameSize(static_cast<int64_t>(header.Size)), FClaimedSize(header.Size) {}

void TQFDID3v2BaseTagField::LoadFromStream(ByteReader& body, bool unsynchronization) {
    // The header's size counts the four-byte length field, which body no longer holds. Without
    // this, FClaimedSize could not be compared with positions in body.
    if (FDataLengthIndicator) FClaimedSize -= 4;
    if (unsynchronization) {
        const std::string restored = TID3v2TagHelper::UnsynchronizeData(body.Rest());
        // Counts the restored bytes, so it can be smaller than the size in the stream.
        FFrameSize = static_cast<int64_t>(restored.size());
        ByteReader r(restored);
        Parse(r, true);
    } else {
        FFrameSize = static_cast<int64_t>(body.Size());
        body.Seek(0);
        Parse(body, false);
    }
}

void TQFDID3v2BaseTagField::SaveToStream(TQFDStream& stream, TID3v2TagModes modes) {
    // Has to come first: the header carries the size ahead of the body, and derived classes may
    // also choose here the encoding that WriteBody uses.
    CalculateFrameSize(modes);
    std::string key = WriteKey(modes);
    // Pads a short key with NUL and cuts a long one, which keeps the header at ten bytes.
    key.resize(4, '\0');
    stream.Write(key);
    // Version 2.4 sizes hold seven bits per byte, so 200 is written as 00 00 01 48.
    if (modes.Has(tmSaveID3v24))
        TQFDAudioFileHelper::WriteSyncSafeInteger(stream, static_cast<uint32_t>(FFrameSize));
    else
        TQFDAudioFileHelper::WriteSize(stream, static_cast<uint32_t>(FFrameSize));
    stream.WriteZeros(2);
    WriteBody(stream, modes);
}

std::string TQFDID3v2BaseTagField::ToString() const {
    return "Key: " + FKey + ", Class: " + ClassName() + ", Exists: " + BoolToStr(GetExists());
}

std::string TQFDID3v2BaseTagField::ToXML() const {
    if (!GetExists()) return {};
    return "  <TagField name=\"" + text::XmlEscape(FKey) + "\"/>";
}

std::string TQFDID3v2BaseTagField::DescribedXML(const std::string& description,
                                                const std::string& content) const {
    if (!GetExists()) return {};
    return "  <TagField name=\"" + text::XmlEscape(FKey) + "\" description=\"" +
           text::XmlEscape(description) + "\" content=\"" + text::XmlEscape(content) + "\"/>";
}

std::string TQFDID3v2BaseTagField::DescribedString(const std::string& language,
                                                   const std::string& description,
                                                   const std::string& content) const {
    return "Key: " + FKey + (language.empty() ? "" : ", Language: " + language) +
           ", Description: " + description + ", Content: " + content + ", Class: " + ClassName() +
           ", Exists: " + BoolToStr(GetExists());
}

} // namespace zelvic
