/*
 * Reads, corrects and writes the picture frame of an ID3v2 tag, and moves its picture to and from
 * files. Parse and LoadFromStreamID3v22 take the two body layouts apart into the same fields, and
 * FixMIMEFromData then lets the data overrule a wrong type in the first. FMIMEType doubles as the
 * validity mark: a body that cannot be used leaves it empty, and GetExists then reports no
 * picture. On saving, CalculateFrameSize has to run before WriteBody, because it picks the
 * description encoding that WriteBody uses.
 */
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"

#include "base/Log.h"
#include "tags/AudioFileHelper.h"
#include "tags/PictureTypes.h"
#include "tags/TextCodec.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <random>

namespace zelvic {

using H = TID3v2TagHelper;

namespace {

// UTF-8 descriptions (encoding 3) are common in version 2.4 tags; they are read
// like Latin-1 ones, decoded as UTF-8.
TID3v2TextEncoding PictureEncoding(uint8_t b) {
    // Value 2 and those above 3 give teUnknown, on which both loaders empty the MIME type and give
    // up.
    return b == 0 ? teLatin1 : b == 1 ? teUTF16 : b == 3 ? teUTF8 : teUnknown;
}

// substr clamps the length, so a text shorter than the prefix compares unequal instead of failing.
bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Picture data recognised by its first bytes. A description followed by one of
// these is complete; anything else may be a second part after a stray zero.
bool LooksLikeImage(std::string_view head) {
    // head must hold at least one byte, since substr(1, 3) throws on an empty view; Parse checks
    // AtEnd first. The TIFF marks need their explicit length of 4 because they contain a zero
    // byte.
    return StartsWith(head, "\xFF\xD8\xFF") || head.substr(1, 3) == "PNG" ||
           StartsWith(head, "GIF8") || StartsWith(head, "BM") || StartsWith(head, "RIFF") ||
           StartsWith(head, std::string_view("II*\0", 4)) ||
           StartsWith(head, std::string_view("MM\0*", 4));
}

std::string NewGUID() {
    std::random_device rd;
    std::array<uint32_t, 4> w{rd(), rd(), rd(), rd()};
    char buf[48];
    // Laid out as a random (version 4) GUID: the third group is forced to start with 4, the fourth
    // with 8 to B. For example w[1] = 0x12345678 gives the groups 1234 and 4678. The result has 38
    // characters, which fits the buffer.
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%04X-%04X%08X}", w[0], w[1] >> 16,
                  (w[1] & 0x0FFF) | 0x4000, (w[2] >> 16 & 0x3FFF) | 0x8000, w[2] & 0xFFFF, w[3]);
    return buf;
}

} // namespace

bool TQFDID3v2AttachedPictureField::GetExists() const {
    return !FMIMEType.empty() && FData.size() > 64;
}

void TQFDID3v2AttachedPictureField::Clear() {
    FMIMEType.clear();
    FDescription.clear();
    FData.clear();
}

// Expects the extension without its dot, in any case. An unknown one gives "", which makes
// GetExists false for the picture.
std::string TQFDID3v2AttachedPictureField::MIMEFromExtension(const std::string& extension) {
    const std::string e = text::LowerAscii(extension);
    if (e == "jpeg") return "image/jpeg";
    if (e == "jpg") return "image/jpg";
    if (e == "bmp") return "image/bitmap";
    if (e == "png") return "image/png";
    if (e == "gif") return "image/gif";
    if (e == "ico") return "image/ico";
    return {};
}

// The bare "jpg" is listed because Parse accepts "JPG" in place of a MIME type.
std::string TQFDID3v2AttachedPictureField::ExtensionFromMIME(const std::string& mime) {
    const std::string m = text::LowerAscii(mime);
    if (m == "image/jpeg" || m == "jpg" || m == "image/jpg") return "jpg";
    if (m == "image/bitmap" || m == "image/bmp") return "bmp";
    if (m == "image/png") return "png";
    if (m == "image/gif") return "gif";
    if (m == "image/ico") return "ico";
    return {};
}

std::string TQFDID3v2AttachedPictureField::GetPictureTypeDisplay(int value) {
    // The range check guards the table index, as SetPictureType stores values above 20 unchanged.
    return value >= 0 && value <= 20 ? std::string(kPictureTypes[static_cast<size_t>(value)].Name)
                                     : std::string("Other");
}

void TQFDID3v2AttachedPictureField::FixMIMEFromData() {
    const std::string ext = GetFileExtension();
    if (ext == "jpg") {
        // The leading bytes win over the declared type: data starting with "BM" under image/jpg
        // becomes image/bitmap.
        if (StartsWith(FData, "BM")) FMIMEType = MIMEFromExtension("bmp");
        if (StartsWith(FData, "GIF")) FMIMEType = MIMEFromExtension("gif");
    } else if (ext == "bmp" && FData.size() >= 10 && FData.compare(6, 4, "JFIF") == 0) {
        FMIMEType = MIMEFromExtension("jpeg");
    }
}

void TQFDID3v2AttachedPictureField::Parse(ByteReader& body, bool) {
    Clear();
    if (body.Size() == 0) return;
    FTextEncoding = PictureEncoding(body.U8());
    const size_t mimeStart = body.Position();
    FMIMEType = text::TrimRight(text::Latin1ToUtf8(H::ReadTerminatedBytes(body)));
    bool restoreData = false;
    // The marker's three characters and its zero make four bytes, so the second string starts at
    // mimeStart + 4.
    if (FMIMEType == "-->") {
        // A linked picture: the real type follows the marker.
        body.Seek(mimeStart + 4);
        FMIMEType = text::TrimRight(text::Latin1ToUtf8(H::ReadTerminatedBytes(body)));
        restoreData = true;
    } else if (!text::ContainsText(text::LowerAscii(FMIMEType), "image") && FMIMEType != "JPG") {
        Clear();
        return;
    }
    FPictureType = body.U8();
    if (FPictureType > 20) FPictureType = 0;

    if (FTextEncoding == teUTF16) {
        FDescription = H::ReadTerminated(body, teUTF16);
    } else if (FTextEncoding == teLatin1 || FTextEncoding == teUTF8) {
        const size_t descStart = body.Position();
        const std::string_view raw = H::ReadTerminatedBytes(body);
        // A first byte of 0xFF, as in the byte-order mark FF FE, overrides the declared encoding.
        // The seek brings back the bytes already consumed so that the UTF-16 reader sees the mark.
        if (!raw.empty() && static_cast<uint8_t>(raw[0]) == 0xFF) {
            body.Seek(descStart);
            FDescription = H::ReadTerminated(body, teUTF16);
        } else if (StartsWith(raw, "\xFF\xD8\xFF\xE0")) {
            // The picture itself was taken for the description.
            body.Seek(descStart);
        } else {
            std::string description(raw);
            // With "Front", a zero, "Cover", a zero and then the image, the peek sees "Cove", so
            // the second part is joined on and the description becomes "FrontCover". Four bytes
            // are enough for the longest signature tested.
            if (!body.AtEnd() && !LooksLikeImage(body.Peek(4)))
                description += H::ReadTerminatedBytes(body);
            FDescription = FTextEncoding == teUTF8 ? text::SanitizeUtf8(description)
                                                   : text::Latin1ToUtf8(description);
        }
    } else {
        FMIMEType.clear();
        return;
    }
    FDescription = text::TrimRight(FDescription);
    // With two bytes or fewer left, FData stays empty from Clear and the frame counts as absent.
    if (body.Remaining() > 2) {
        FData = std::string(body.Rest());
        FixMIMEFromData();
        if (restoreData) FData = H::UnsynchronizeData(FData);
    }
}

void TQFDID3v2AttachedPictureField::LoadFromStreamID3v22(ByteReader& body) {
    Clear();
    FFrameSize = static_cast<int64_t>(body.Size());
    if (body.Size() == 0) return;
    FTextEncoding = PictureEncoding(body.U8());
    // The format is three bytes wide with no terminator: "PNG" becomes "png" and then image/png.
    FMIMEType = MIMEFromExtension(text::LowerAscii(text::Latin1ToUtf8(body.Bytes(3))));
    FPictureType = body.U8();
    if (FPictureType > 20) FPictureType = 0;
    if (FTextEncoding == teUnknown) {
        FMIMEType.clear();
        return;
    }
    FDescription = text::TrimRight(H::ReadTerminated(body, FTextEncoding));
    FData = std::string(body.Rest());
    if (GetFileExtension() == "jpg") {
        if (StartsWith(FData, "BM")) FMIMEType = MIMEFromExtension("bmp");
        if (StartsWith(FData, "GIF")) FMIMEType = MIMEFromExtension("gif");
    }
}

// The key, frame size and encodings stay as they are; CalculateFrameSize works out the size and
// write encoding again before a save.
void TQFDID3v2AttachedPictureField::AssignFromAPIC(const TQFDID3v2AttachedPictureField& other) {
    FData = other.FData;
    FMIMEType = other.FMIMEType;
    FPictureType = other.FPictureType;
    FDescription = other.FDescription;
}

void TQFDID3v2AttachedPictureField::LoadPictureFromFile(const std::string& fileName) {
    namespace fs = std::filesystem;
    std::string ext = fs::path(fileName).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    FMIMEType = MIMEFromExtension(ext);
    // Emptied before the read, so that a failure cannot leave the old picture under the new MIME
    // type.
    FData.clear();
    try {
        FData = ReadWholeFile(fileName, kMaxPictureFileSize);
    } catch (const EQFDFileTooLarge&) {
        throw EQFDAudioFile("The picture \"" + fileName + "\" is larger than 64 MB");
    } catch (const EQFDFileOpen& e) {
        // A picture that cannot be read is left out; the tag goes on without it.
        LogWarning(std::string(e.what()) + "; the picture is left out");
    }
}

// Takes the bytes from the current position to the end and leaves the MIME type to the caller.
void TQFDID3v2AttachedPictureField::LoadPictureFromStream(TQFDStream& stream) {
    FData = stream.ReadBytes(static_cast<uint64_t>(stream.Remaining()));
}

std::string TQFDID3v2AttachedPictureField::SavePictureToFilename(const std::string& folder,
                                                                 int index, bool /*rename*/,
                                                                 bool nameByGUID,
                                                                 const std::string& prefix) const {
    namespace fs = std::filesystem;
    // Only the first line of the description is used; without a line break, find_first_of returns
    // npos and substr keeps it whole.
    std::string name = FDescription.substr(0, FDescription.find_first_of("\r\n"));
    if (text::SameText(name, "n/a")) name.clear();
    if (name.empty())
        name = nameByGUID ? NewGUID() : "No Description. (Index " + std::to_string(index + 1) + ")";
    name = text::Trim(TQFDAudioFileHelper::RenameFileRemoveIllegalChars(name));
    // Separators are replaced so that the description stays a single path component.
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '?' || c == '"' || c == ':') c = '_';
    const std::string ext = "." + GetFileExtension();

    auto unique = [&](const std::string& base) {
        fs::path p = fs::path(folder) / (prefix + base + ext);
        // Counting starts at 2: "Cover.jpg", then "Cover (2).jpg", then "Cover (3).jpg".
        for (int n = 2; fs::exists(p); ++n)
            p = fs::path(folder) / (prefix + base + " (" + std::to_string(n) + ")" + ext);
        return p;
    };
    // The fixed second name is tried when the first cannot be opened or written, for instance
    // because the description is too long for a file name.
    for (const std::string& base : {name, std::string("attachedpicture")}) {
        const fs::path p = unique(base);
        std::ofstream out(p, std::ios::binary);
        if (!out) continue;
        out.write(FData.data(), static_cast<std::streamsize>(FData.size()));
        // Closing flushes the buffer, so a late write error, such as a full disk, shows in the
        // test that follows.
        out.close();
        if (out) return p.string();
    }
    return {};
}

void TQFDID3v2AttachedPictureField::CalculateFrameSize(TID3v2TagModes) {
    // Always Latin-1, unless the description would lose characters.
    FWriteEncoding = H::WriteEncoding(false, {FDescription});
    // The 2 covers the encoding and picture type bytes. With "image/png" (10 bytes with its zero),
    // "Cover" in Latin-1 (6) and 1000 data bytes the size is 1018.
    FFrameSize = static_cast<int64_t>(H::EncodedLength(FMIMEType, teLatin1, true) + 2 +
                                      H::EncodedLength(FDescription, FWriteEncoding, true) +
                                      static_cast<int64_t>(FData.size()));
}

// The order and encodings must match the sum in CalculateFrameSize, or the size in the frame
// header would be wrong. A description changed after that call needs a new calculation.
void TQFDID3v2AttachedPictureField::WriteBody(TQFDStream& stream, TID3v2TagModes) {
    stream.WriteByte(FWriteEncoding);
    H::WriteEncodedStringNullterminated(stream, FMIMEType, teLatin1);
    stream.WriteByte(FPictureType);
    H::WriteEncodedStringNullterminated(stream, FDescription, FWriteEncoding);
    stream.Write(FData);
}

// Reports the data by its size only; the picture bytes are not put into the XML.
std::string TQFDID3v2AttachedPictureField::ToXML() const {
    if (!GetExists()) return {};
    return "  <TagField name=\"" + text::XmlEscape(FKey) + "\" mime=\"" +
           text::XmlEscape(FMIMEType) + "\" type=\"" + std::to_string(FPictureType) +
           "\" description=\"" + text::XmlEscape(FDescription) + "\" size=\"" +
           std::to_string(FData.size()) + "\"/>";
}

} // namespace zelvic
