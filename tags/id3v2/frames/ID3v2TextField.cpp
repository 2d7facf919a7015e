#include "tags/id3v2/frames/ID3v2TextField.h"

#include "tags/AudioFileHelper.h"
#include "tags/TextCodec.h"

#include <cstdio>

namespace zelvic {

namespace {

bool IsPositiveInteger(std::string_view s) {
    int v;
    return text::TryStrToInt(s, v) && v > 0;
}

// BPM values come as 120, as BPM x 100 (12000) or with decimals (120.5).
std::string NormaliseBPM(const std::string& value) {
    const size_t dot = value.find('.');
    if (dot == std::string::npos) {
        int v;
        if (!text::TryStrToInt(text::Trim(value), v)) return "000";
        const std::string t = text::Trim(value);
        return t.size() > 3 ? t.substr(0, t.size() - 2) : value;
    }
    const std::string before = value.substr(0, dot);
    return IsPositiveInteger(before) ? before : value;
}

// The values of a text read from a frame, split at NUL; blank ones (the
// terminator, zeros a tagger padded the frame with) carry nothing and go.
std::vector<std::string> SplitValues(std::string_view text) {
    std::vector<std::string> values;
    for (size_t start = 0; start <= text.size();) {
        size_t zero = text.find('\0', start);
        if (zero == std::string_view::npos) zero = text.size();
        std::string value = text::Trim(text.substr(start, zero - start));
        if (!value.empty()) values.push_back(std::move(value));
        start = zero + 1;
    }
    return values;
}

std::string JoinValues(const std::vector<std::string>& values) {
    std::string joined;
    for (size_t i = 0; i < values.size(); ++i)
        joined += (i ? "," : "") + values[i];
    return joined;
}

// Frames whose own conversions and getters take the NUL separators.
bool KeepsSeparators(std::string_view key) {
    return key == "TMCL" || key == "TIPL" || key == "TPE1";
}

} // namespace

void TQFDID3v2TextField::AppendValuesOf(const TQFDID3v2TextField& other) {
    std::vector<std::string> values = FValues;
    values.insert(values.end(), other.FValues.begin(), other.FValues.end());
    if (!KeepsSeparators(FKey)) {
        SetValues(std::move(values));
        return;
    }
    FContent.clear();
    for (size_t i = 0; i < values.size(); ++i)
        (FContent += (i ? std::string(1, '\0') : std::string())) += values[i];
    FValues = std::move(values);
}

void TQFDID3v2TextField::SetContent(std::string content) {
    FContent = std::move(content);
    FValues.clear();
    FAsRead.clear();
    if (!FContent.empty()) FValues.push_back(FContent);
}

void TQFDID3v2TextField::SetValues(std::vector<std::string> values) {
    FContent = JoinValues(values);
    FValues = std::move(values);
    FAsRead.clear();
}

void TQFDID3v2TextField::DescribeAsRead(std::vector<TTagFieldInfo>& out) const {
    if (FAsRead.empty()) return TQFDID3v2BaseTagField::DescribeAsRead(out);
    for (const auto& [key, text] : FAsRead) {
        TTagFieldInfo info;
        info.Key = key;
        info.Content = text;
        out.push_back(std::move(info));
    }
}

bool TQFDID3v2TextField::GetExists() const {
    if (FKey == "TBPM") return IsPositiveInteger(FContent);
    return !FContent.empty();
}

void TQFDID3v2TextField::Parse(ByteReader& body, bool /*unsynchronised*/) {
    Clear();
    const size_t n = body.Size();
    if (n == 0) return;
    FTextEncoding = TID3v2TagHelper::EncodingFromByte(body.U8());
    std::string content;
    switch (FTextEncoding) {
    case teLatin1:
    case teUTF8: {
        const std::string_view raw = body.Peek(n - 1);
        // A data length field, encoding 1 and an unsynchronised byte-order mark
        // that the frame header did not announce.
        if (raw.size() >= 7 && raw.substr(0, 2) == std::string_view("\0\0", 2) &&
            raw.substr(3, 4) == std::string_view("\x01\xFF\x00\xFE", 4)) {
            body.Seek(5);
            content = TID3v2TagHelper::DecodeUTF16WithMark(
                TID3v2TagHelper::UnsynchronizeData(body.Rest()));
        } else {
            content = TID3v2TagHelper::ReadText(body, n - 1, FTextEncoding);
        }
        break;
    }
    case teUTF16:
        if (n == 1) break;
        if (static_cast<uint8_t>(body.Peek(1)[0]) == 0xFF ||
            static_cast<uint8_t>(body.Peek(1)[0]) == 0xFE)
            content = TID3v2TagHelper::ReadText(body, n - 1, teUTF16);
        else
            content = text::RemoveChar(TID3v2TagHelper::ReadText(body, n - 1, teLatin1), '\0');
        break;
    default:
        body.Skip(n - 1);
        break;
    }
    // Several values of version 2.4 are separated by NUL. They are kept apart
    // in the list and joined for the content, except in the frames whose own
    // conversions and getters take the NUL separators.
    std::vector<std::string> values = SplitValues(content);
    // Version 2.4 names a genre of the list by its bare number, and both
    // versions know the keywords "RX" and "CR": every reader shows the names.
    if (FKey == "TCON" && !values.empty()) {
        for (std::string& v : values)
            if (std::string name = TID3v2TagHelper::GenreReference(v); !name.empty())
                v = std::move(name);
        if (values.size() == 1) content = values.front();
    }
    if (!KeepsSeparators(FKey))
        content = values.size() > 1 ? JoinValues(values) : text::RemoveChar(content, '\0');
    if (FKey == "TBPM") content = NormaliseBPM(content);
    FContent = text::Trim(content);
    if (values.size() > 1)
        FValues = std::move(values);
    else
        SetContent(FContent);
}

std::string TQFDID3v2TextField::WriteKey(TID3v2TagModes modes) const {
    if (FKey == "TDRC" && !modes.Has(tmSaveID3v24)) return "TYER";
    if (FKey == "TIPL" && !(modes.Has(tmSaveID3v24) && !modes.Has(tmCompatible))) return "IPLS";
    return FKey;
}

void TQFDID3v2TextField::CalculateFrameSize(TID3v2TagModes modes) {
    FWriteContent = FContent;
    // Several values are kept apart by NUL in version 2.3 too: that is what
    // the readers that split values at all split (a "/" is part of "AC/DC").
    if (FValues.size() > 1) {
        FWriteContent.clear();
        for (size_t i = 0; i < FValues.size(); ++i)
            FWriteContent += (i ? std::string(1, '\0') : std::string()) + FValues[i];
    }
    if (FKey == "TBPM" && modes.Has(tmSavePCDJBPM)) FWriteContent = text::Trim(FContent) + "00";
    FWriteEncoding = TID3v2TagHelper::WriteEncoding(modes.Has(tmSaveUnicode), {FWriteContent});
    FFrameSize = static_cast<int64_t>(
        1 + TID3v2TagHelper::EncodedLength(FWriteContent, FWriteEncoding, false));
}

void TQFDID3v2TextField::SaveToStream(TQFDStream& stream, TID3v2TagModes modes) {
    if (FKey != "TDRC" || WriteKey(modes) != "TYER" || FContent.size() <= 4)
        return TQFDID3v2BaseTagField::SaveToStream(stream, modes);
    // Version 2.3 keeps the year, the day and the time in three frames; a full
    // date in TYER is not read by other programs.
    const TQFDAudioFileDateRecord d = TQFDAudioFileHelper::GetDateItem(FContent);
    if (d.Year <= 0) return TQFDID3v2BaseTagField::SaveToStream(stream, modes);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.4d", d.Year);
    TQFDID3v2TextField("TYER", buf).SaveToStream(stream, modes);
    if (d.Month > 0 && d.Day > 0) {
        std::snprintf(buf, sizeof buf, "%.2d%.2d", d.Day % 100, d.Month % 100);
        TQFDID3v2TextField("TDAT", buf).SaveToStream(stream, modes);
        if (d.Hours >= 0 && d.Minutes >= 0) {
            std::snprintf(buf, sizeof buf, "%.2d%.2d", d.Hours % 100, d.Minutes % 100);
            TQFDID3v2TextField("TIME", buf).SaveToStream(stream, modes);
        }
    }
}

void TQFDID3v2TextField::WriteBody(TQFDStream& stream, TID3v2TagModes) {
    stream.WriteByte(FWriteEncoding);
    TID3v2TagHelper::WriteEncodedString(stream, FWriteContent, FWriteEncoding);
}

std::string TQFDID3v2TextField::ToString() const {
    return "Key: " + FKey + ", Content: " + FContent + ", Class: " + ClassName() +
           ", Exists: " + BoolToStr(GetExists());
}

std::string TQFDID3v2TextField::ToXML() const {
    if (!GetExists()) return {};
    return "  <TagField name=\"" + text::XmlEscape(FKey) + "\" content=\"" +
           text::XmlEscape(FContent) + "\"/>";
}

} // namespace zelvic
