/*
 * Holds the pictures of one MP4 item, each as a data type and its bytes. Loading replaces the list
 * from the item's "data" atoms; saving writes one such atom per picture, in list order.
 * SaveToStream puts the result of GetFrameSize in the item's header before the pictures follow, so
 * the two must count the same bytes.
 */
#include "audiofile/mp4/fields/M4APictureContainerAtom.h"

#include "audiofile/mp4/M4AHelper.h"
#include "tags/TextCodec.h"

namespace zelvic {

std::string TQFDM4APicture::MIMEType() const {
    if (Type == TQFDM4APictureContainerAtom::kJPEG) return "image/jpeg";
    if (Type == TQFDM4APictureContainerAtom::kPNG) return "image/png";
    // The declared type wins: type 14 gives "image/png" even over bytes that begin "GIF8". Only
    // other types get here, and bytes that match no signature, or none at all, count as JPEG.
    if (Data.starts_with("\x89PNG")) return "image/png";
    if (Data.starts_with("GIF8")) return "image/gif";
    if (Data.starts_with("BM")) return "image/bmp";
    return "image/jpeg";
}

void TQFDM4APictureContainerAtom::AddPicture(uint32_t type, std::string data) {
    FPictures.push_back({type, std::move(data)});
}

void TQFDM4APictureContainerAtom::LoadFromStream(ByteReader& item, bool) {
    FPictures.clear();
    TM4AHelper::ForEachAtom(item, [&](std::string_view name, ByteReader& body) {
        if (name != "data") return;
        uint32_t type = 0;
        const std::string_view data = TM4AHelper::DataPayload(body, type);
        if (data.empty()) return;
        // "JFIF" stands behind the four marker bytes and two length bytes, at offset 6, hence the
        // minimum of 10.
        if (data.size() >= 10 && data.starts_with("\xFF\xD8\xFF\xE0") &&
            data.substr(6, 4) == "JFIF")
            type = kJPEG;
        FPictures.push_back({type, std::string(data)});
    });
}

int64_t TQFDM4APictureContainerAtom::GetFrameSize() const {
    // 8 for the item's header and 16 ahead of each picture's bytes: pictures of 100 and 50 bytes
    // give 8 + 116 + 66 = 190.
    int64_t size = 8;
    for (const TQFDM4APicture& p : FPictures)
        size += 16 + static_cast<int64_t>(p.Data.size());
    return size;
}

void TQFDM4APictureContainerAtom::SaveToStream(TQFDStream& stream) {
    TM4AHelper::WriteAtomHeader(stream, FKey, static_cast<uint32_t>(GetFrameSize()));
    for (const TQFDM4APicture& p : FPictures)
        TM4AHelper::WriteDataAtom(stream, p.Type, p.Data);
}

void TQFDM4APictureContainerAtom::Describe(TTagFieldInfo& info) const {
    uint64_t bytes = 0;
    for (const TQFDM4APicture& p : FPictures)
        bytes += p.Data.size();
    info.ByteSize = bytes;
}

std::string TQFDM4APictureContainerAtom::ToString() const {
    return "Key: " + FKey + ", Pictures: " + std::to_string(FPictures.size()) +
           ", Class: " + ClassName() + ", Exists: " + BoolToStr(GetExists());
}

std::string TQFDM4APictureContainerAtom::ToXML() const {
    std::string out;
    for (const TQFDM4APicture& p : FPictures)
        out += std::string(out.empty() ? "" : "\n") + "  <TagField name=\"" +
               text::XmlEscape(text::UpperAscii(FKey)) + "\" content=\"" + p.MIMEType() + ", " +
               std::to_string(p.Data.size()) + " bytes\"/>";
    return out;
}

} // namespace zelvic
