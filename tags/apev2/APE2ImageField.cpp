/*
 * Converts a picture between the value of an APEv2 item, an ID3v2 picture and the text shown in
 * listings. Loading splits the value at its first NUL into description and image data, and
 * rendering joins the two again, so a description must not hold a NUL itself. The image format is
 * not stored: it is told from the first data bytes on each request. Saving to a file goes through
 * a temporary ID3v2 picture.
 */
#include "tags/apev2/APE2ImageField.h"

#include "tags/TextCodec.h"
#include "tags/apev2/APEItem.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"

namespace zelvic {

namespace {

bool IsJPEG(std::string_view data) {
    // Any JPEG marker after the start of image: JFIF (E0) and Exif (E1) covers alike.
    return data.starts_with("\xFF\xD8\xFF");
}

bool IsPNG(std::string_view data) {
    // The size test comes first because substr(1, 3) throws on empty data. The cast is needed
    // where char is signed: 0x89 would then compare as -119.
    return data.size() >= 4 && data.substr(1, 3) == "PNG" && static_cast<uint8_t>(data[0]) == 0x89;
}

} // namespace

int TQFDAPE2ImageField::PictureTypeOfKey(std::string_view key) {
    // Older versions of the program wrote a picture of no particular type so.
    if (text::SameText(key, "Other")) return 0;
    // The position in the table is the picture type number, so the order of its rows matters.
    for (size_t i = 0; i < kPictureTypes.size(); ++i)
        if (text::SameText(kPictureTypes[i].APEv2Key, key)) return static_cast<int>(i);
    return -1;
}

// Key, type and flags stay; without data the field no longer exists.
void TQFDAPE2ImageField::Clear() {
    FDescription.clear();
    FData.clear();
}

void TQFDAPE2ImageField::LoadValue(std::string_view value, uint32_t flags) {
    FFlags = flags;
    FTagLength = static_cast<uint32_t>(value.size());
    FPictureType = PictureTypeOfKey(FKey);
    const size_t zero = value.find('\0');
    if (zero == std::string_view::npos) {
        // No end to the description: there is no picture data either.
        FDescription = text::SanitizeUtf8(value);
        FData.clear();
        return;
    }
    FDescription = text::SanitizeUtf8(value.substr(0, zero));
    // Later NUL bytes belong to the image. A NUL at the very end leaves the data empty.
    FData = std::string(value.substr(zero + 1));
}

std::string TQFDAPE2ImageField::Render() const {
    std::string value = FDescription;
    value += '\0';
    value += FData;
    // The flags are written as 2 whatever FFlags was loaded with.
    return ape::RenderItem(FKey, 2, value);
}

void TQFDAPE2ImageField::SaveToStream(TQFDStream& stream) {
    stream.Write(Render());
}

void TQFDAPE2ImageField::AssignFromAPIC(const TQFDID3v2AttachedPictureField& picture) {
    // The limit keeps the table index at 20 or below. Only the key is stored in the tag, so it has
    // to be set along with the type.
    FPictureType = picture.PictureType() <= 20 ? picture.PictureType() : 0;
    FKey = std::string(kPictureTypes[static_cast<size_t>(FPictureType)].APEv2Key);
    FDescription = picture.Description();
    FData = picture.Data();
    FFlags = 2;
}

// These spellings go to ToXML and Describe; saving to a file uses those of StandardMIME.
std::string TQFDAPE2ImageField::MIME() const {
    if (IsJPEG(FData)) return "Image/jpg";
    if (IsPNG(FData)) return "Image/png";
    return "Unknown";
}

std::string TQFDAPE2ImageField::StandardMIME() const {
    if (IsJPEG(FData)) return "image/jpeg";
    if (IsPNG(FData)) return "image/png";
    return {};
}

std::string TQFDAPE2ImageField::SavePictureToFilename(const std::string& folder, int index,
                                                      bool rename, bool nameByGUID,
                                                      const std::string& prefix) const {
    const std::string mime = StandardMIME();
    if (mime.empty()) return {};
    // The naming rules of ID3v2 pictures, applied to this picture.
    TQFDID3v2AttachedPictureField picture;
    picture.SetMIMEType(mime);
    picture.SetDescription(FDescription);
    picture.SetData(FData);
    return picture.SavePictureToFilename(folder, index, rename, nameByGUID, prefix);
}

std::string TQFDAPE2ImageField::ToString() const {
    return "Key: " + FKey + ", Description: " + FDescription +
           ", Size: " + std::to_string(FData.size()) + ", Class: " + ClassName() +
           ", Exists: " + BoolToStr(GetExists());
}

std::string TQFDAPE2ImageField::ToXML() const {
    if (!GetExists()) return {};
    return "  <TagField name=\"" + text::XmlEscape(FKey) + "\" mime=\"" + text::XmlEscape(MIME()) +
           "\" type=\"" + std::to_string(FPictureType) + "\" description=\"" +
           text::XmlEscape(FDescription) + "\" size=\"" + std::to_string(FData.size()) + "\"/>";
}

void TQFDAPE2ImageField::Describe(TTagFieldInfo& info) const {
    info.Description = FDescription;
    info.MIMEType = MIME();
    info.PictureType = FPictureType;
    info.ByteSize = FData.size();
}

} // namespace zelvic
