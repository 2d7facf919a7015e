/*
 * Converts a picture between its fields, the body of a FLAC PICTURE block and an ID3v2 picture.
 * ParseBody and Body mirror each other, so a change to the order or encoding in one has to be made
 * in the other. The four-byte block header belongs to SaveToStream alone; the loading functions
 * expect to start at the body. Whether a picture exists depends only on FData being filled.
 */
#include "tags/vorbis/FLACPicture.h"

#include "tags/TextCodec.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/vorbis/ImageInfo.h"

namespace zelvic {

// Dropping the data is enough for GetExists to return false; type, MIME type, description and
// dimensions keep their values.
void TFLACPicture::Clear() {
    FData.clear();
}

bool TFLACPicture::ParseBody(ByteReader& body) {
    const uint32_t type = body.U32BE();
    const uint32_t mimeLength = body.U32BE();
    // Each length comes from the file, so it is compared with what is left before that many bytes
    // are taken.
    if (!body.CanRead(mimeLength)) return false;
    const std::string_view mime = body.Bytes(mimeLength);
    const uint32_t descriptionLength = body.U32BE();
    if (!body.CanRead(descriptionLength)) return false;
    const std::string_view description = body.Bytes(descriptionLength);
    const uint32_t width = body.U32BE(), height = body.U32BE();
    const uint32_t depth = body.U32BE(), colors = body.U32BE();
    const uint32_t dataLength = body.U32BE();
    // The integers since the description were read without a test of their own, so Failed() is
    // asked here. No member is assigned before this point, which keeps the object unchanged when
    // the body is damaged.
    if (body.Failed() || !body.CanRead(dataLength)) return false;
    FPictureType = type;
    FMIMEType = text::Latin1ToUtf8(mime);
    FDescription = text::SanitizeUtf8(description);
    FWidth = width;
    FHeight = height;
    FColorDepth = depth;
    FColorsUsed = colors;
    FData.assign(body.Bytes(dataLength));
    return true;
}

bool TFLACPicture::LoadFromStream(TQFDStream& stream, int64_t offset, uint32_t length) {
    // The length is compared with the bytes left behind offset, which avoids a sum of offset and
    // length that could overflow.
    if (offset < 0 || offset > stream.GetSize() || length > stream.GetSize() - offset) return false;
    stream.Seek(offset, TSeekOrigin::soBeginning);
    const std::string bytes = stream.ReadBytes(length);
    ByteReader body(bytes);
    if (!ParseBody(body)) return false;
    // The offset is recorded only after the body has parsed. Loading through the ByteReader
    // overload leaves it as it was.
    FOffsetInStream = offset;
    return true;
}

std::string TFLACPicture::Body() const {
    TQFDMemoryStream out;
    // The conversion comes first because the length written must count Latin-1 bytes: an accented
    // letter that takes two bytes in FMIMEType takes one in the block.
    const std::string mime = text::Utf8ToLatin1(FMIMEType);
    out.WriteU32BE(FPictureType);
    out.WriteU32BE(static_cast<uint32_t>(mime.size()));
    out.Write(mime);
    out.WriteU32BE(static_cast<uint32_t>(FDescription.size()));
    out.Write(FDescription);
    out.WriteU32BE(FWidth);
    out.WriteU32BE(FHeight);
    out.WriteU32BE(FColorDepth);
    out.WriteU32BE(FColorsUsed);
    out.WriteU32BE(static_cast<uint32_t>(FData.size()));
    out.Write(FData);
    return out.TakeData();
}

void TFLACPicture::SaveToStream(TQFDStream& stream) {
    const std::string body = Body();
    // The type fills the top byte and the length the lower 24 bits, so a body of 0x1234 bytes
    // gives 0x06001234. The highest bit, which would mark the last block, stays zero.
    stream.WriteU32BE((uint32_t{6} << 24) | static_cast<uint32_t>(body.size() & 0xFFFFFF));
    stream.Write(body);
}

void TFLACPicture::SetDimensions(uint32_t width, uint32_t height, uint32_t depth,
                                 uint32_t colorsUsed) {
    FWidth = width;
    FHeight = height;
    FColorDepth = depth;
    FColorsUsed = colorsUsed;
}

void TFLACPicture::AssignFromAPIC(const TQFDID3v2AttachedPictureField& apic) {
    FPictureType = apic.PictureType();
    // The common misnomer image/jpg is replaced by the registered name, which also lets the image
    // pass the test for measurable types below.
    FMIMEType = text::SameText(apic.MIMEType(), "image/jpg") ? "image/jpeg" : apic.MIMEType();
    FDescription = apic.Description();
    FData = apic.Data();
    TImageInfo info;
    const std::string mime = text::LowerAscii(FMIMEType);
    const bool measurable = mime == "image/jpeg" || mime == "image/png" || mime == "image/bmp" ||
                            mime == "image/x-ms-bmp" || mime == "image/x-bmp";
    // The declared MIME type decides whether the data is measured at all. In the other case the
    // zeros matter too: they remove dimensions left over from a picture held earlier.
    if (measurable && MeasureImage(FData, info))
        SetDimensions(info.Width, info.Height, info.ColorDepth, 0);
    else
        SetDimensions(0, 0, 0, 0);
}

std::string TFLACPicture::SavePictureToFilename(const std::string& folder, int index, bool rename,
                                                bool nameByGUID, const std::string& prefix) const {
    // The same naming as the pictures of ID3v2 tags.
    TQFDID3v2AttachedPictureField picture;
    // The temporary field receives only the MIME type, description and data; the picture type is
    // not handed over.
    picture.SetMIMEType(FMIMEType);
    picture.SetDescription(FDescription);
    picture.SetData(FData);
    return picture.SavePictureToFilename(folder, index, rename, nameByGUID, prefix);
}

std::string TFLACPicture::GetPictureTypeDisplay(int value) {
    return TQFDID3v2AttachedPictureField::GetPictureTypeDisplay(value);
}

std::string TFLACPicture::ToString() const {
    return "Key: " + FKey + ", MIME: " + FMIMEType + ", Type: " + std::to_string(FPictureType) +
           ", Description: " + FDescription + ", Size: " + std::to_string(FData.size()) +
           ", Class: " + ClassName() + ", Exists: " + BoolToStr(GetExists());
}

std::string TFLACPicture::ToXML() const {
    // A picture without data yields an empty string rather than an element of size 0.
    if (!GetExists()) return {};
    return "  <TagField name=\"" + text::XmlEscape(FKey) + "\" mime=\"" +
           text::XmlEscape(FMIMEType) + "\" type=\"" + std::to_string(FPictureType) +
           "\" description=\"" + text::XmlEscape(FDescription) + "\" size=\"" +
           std::to_string(FData.size()) + "\"/>";
}

void TFLACPicture::Describe(TTagFieldInfo& info) const {
    info.Description = FDescription;
    info.MIMEType = FMIMEType;
    // Masking the top bit keeps the value from turning negative as an int: 0xFFFFFFFF becomes
    // 2147483647.
    info.PictureType = static_cast<int>(FPictureType & 0x7FFFFFFF);
    info.ByteSize = FData.size();
}

} // namespace zelvic
