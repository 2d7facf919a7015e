/*
 * Reads and writes a lyrics tag that is found from its end. LoadFromStream takes the size from the
 * trailer, steps back to the start and hands the body to Parse, which fills FTagList with image or
 * text fields. Render goes the other way, building the whole tag in memory from that list, with a
 * freshly computed IND field first, and SaveToStream writes the result. Image links are kept as
 * items and turned into lines on demand.
 */
#include "tags/lyrics3/Lyrics3v2Tag.h"

#include "tags/TagRecords.h"
#include "tags/TextCodec.h"

#include <algorithm>
#include <cstdio>

namespace zelvic {

namespace {

constexpr std::string_view kBegin = "LYRICSBEGIN";
constexpr std::string_view kEnd = "LYRICS200";
// Six size digits and the nine characters of kEnd.
constexpr size_t kTrailerSize = 15;
// The largest length that five digits can state.
constexpr size_t kMaxFieldSize = 99999;
// The tag's size is written with six digits.
constexpr size_t kMaxTagSize = 999999;

// Pads with zeros, so 42 at width 5 gives 00042. The width is a minimum: a larger number comes out
// longer, so callers limit the value first.
std::string Digits(size_t value, int width) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*zu", width, value);
    return buf;
}

bool AllDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Cut to at most max bytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& s, size_t max) {
    if (s.size() <= max) return s;
    // s[n] is the first byte left out. While it is a continuation byte the cut moves back: "aé"
    // (three bytes) cut to 2 becomes "a".
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

// Splits at CR LF only; a lone LF stays in its line. Empty text gives one empty line, and "a"
// followed by CR LF gives "a" and an empty line.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

} // namespace

std::string TInternalLyrics3ImageItem::GetEncodedString() const {
    if (Filename.empty()) return {};
    std::string line = Filename + "||";
    // An empty description keeps its place before a time stamp, so SetContent can split the line
    // again: a.jpg||||[01:10].
    if (!TimeStamp.empty() && TimeStamp != "[00:00]")
        line += Description + "||" + TimeStamp;
    else if (!Description.empty())
        line += Description;
    return line;
}

void TQFDLyrics3v2ImageField::SetContent(const std::string& text) {
    FItems.clear();
    for (const std::string& line : SplitLines(text)) {
        if (line.empty()) continue;
        TInternalLyrics3ImageItem item;
        std::string* parts[] = {&item.Filename, &item.Description, &item.TimeStamp};
        size_t start = 0;
        for (int i = 0; i < 3; ++i) {
            // The third part takes the rest of the line, further separators included.
            const size_t sep = i < 2 ? line.find("||", start) : std::string::npos;
            *parts[i] =
                line.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
            if (sep == std::string::npos) break;
            start = sep + 2;
        }
        FItems.push_back(std::move(item));
    }
}

std::string TQFDLyrics3v2ImageField::Content() const {
    std::string out;
    for (const auto& item : FItems) {
        const std::string line = item.GetEncodedString();
        if (!line.empty()) out += line + "\r\n";
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\r' || out.back() == '\n'))
        out.pop_back();
    return out;
}

std::string TQFDLyrics3v2ImageField::ToString() const {
    return "Key: " + FKey + ", Content: " + Content() + ", Class: " + ClassName() +
           ", Exists: " + BoolToStr(GetExists());
}

std::string TQFDLyrics3v2ImageField::ToXML() const {
    if (!GetExists()) return {};
    return "  <TagField name=\"IMG\" content=\"" + text::XmlEscape(Content()) + "\"/>";
}

TQFDLyrics3v2Tag::TQFDLyrics3v2Tag() {
    FName = "Lyrics3v2";
    // Built before the property getter, which receives its raw pointer.
    FTagIterator = std::make_unique<TAbstractTagIterator>(FTagList);
    FPropertyGetter =
        std::make_unique<TQFDAudioFileAbstractPropertyGetter>(FTagIterator.get(), tfLyrics3v2);
}

bool TQFDLyrics3v2Tag::IsKnownFieldID(std::string_view id) {
    static constexpr std::string_view kIDs[] = {"IND", "LYR", "INF", "AUT",
                                                "EAL", "EAR", "ETT", "IMG"};
    return std::find(std::begin(kIDs), std::end(kIDs), id) != std::end(kIDs);
}

void TQFDLyrics3v2Tag::LoadFromStream(TQFDStream& stream, const std::string&, int64_t offset,
                                      TSeekOrigin origin) {
    // Reset first, so that each early return below leaves an empty tag marked as absent.
    FTagList.clear();
    FExists = false;
    FTagSize = 0;
    FOffsetInStream = 0;
    FTagIterator->SetExists(false);
    FTagIterator->First();

    const int64_t end = stream.Seek(offset, origin);
    if (end < static_cast<int64_t>(kTrailerSize) || end > stream.GetSize()) return;
    const int64_t trailerStart = end - static_cast<int64_t>(kTrailerSize);
    std::string trailer(kTrailerSize, '\0');
    stream.Seek(trailerStart, TSeekOrigin::soBeginning);
    if (stream.Read(trailer.data(), kTrailerSize) != kTrailerSize) return;
    if (trailer.find(kEnd) == std::string::npos) return;

    const std::string sizeText = trailer.substr(0, 6);
    // At most six digits, so stoll cannot overflow; anything else counts as 0 and means no tag.
    const int64_t size = AllDigits(sizeText) ? std::stoll(sizeText) : 0;
    if (size == 0) return;
    // A size reaching before the start of the file (or too small to hold the
    // start marker) describes no tag that can be there.
    const int64_t start = trailerStart - size;
    if (start < 0 || size < static_cast<int64_t>(kBegin.size())) return;

    std::string body(static_cast<size_t>(size), '\0');
    stream.Seek(start, TSeekOrigin::soBeginning);
    body.resize(stream.Read(body.data(), body.size()));
    // The stored size leaves out the trailer: with 000100 and the trailer at 5000, the tag starts
    // at 4900 and FTagSize is 115.
    FTagSize = size + static_cast<int64_t>(kTrailerSize);
    FOffsetInStream = start;
    ByteReader r(body);
    r.Skip(kBegin.size());
    Parse(r);
    FExists = true;
    FTagIterator->SetExists(true);
}

// A field is a three-character ID, five length digits and the data: ETT00005Hello gives key ETT
// with the text Hello.
void TQFDLyrics3v2Tag::Parse(ByteReader& r) {
    while (r.CanRead(3)) {
        const std::string_view id = r.Bytes(3);
        if (!IsKnownFieldID(id)) continue;
        const std::string_view sizeText = r.Bytes(5);
        if (!AllDigits(sizeText) || sizeText.size() != 5) continue;
        const auto size = static_cast<uint64_t>(std::stoul(std::string(sizeText)));
        const std::string data = text::SanitizeUtf8(r.Bytes(size));
        if (id == "IMG") {
            const std::string links = text::Trim(data);
            if (links.empty()) continue;
            auto field = std::make_unique<TQFDLyrics3v2ImageField>();
            field->SetContent(links);
            FTagList.push_back(std::move(field));
        } else {
            auto field = std::make_unique<TQFDLyrics3v2TextField>(std::string(id), true);
            field->SetValue(data);
            FTagList.push_back(std::move(field));
        }
    }
}

std::string TQFDLyrics3v2Tag::Render() const {
    const std::string lyrics = GetContentByKey("LYR");
    bool timeStamps = false;
    for (const std::string& line : SplitLines(lyrics))
        if (line.find('[') != std::string::npos && line.find(']') != std::string::npos)
            timeStamps = true;

    std::string out(kBegin);
    // IND holds three flags: lyrics present, time stamps found, and a constant 0. Lyrics of
    // [00:10]Hi give IND00003110.
    out += "IND00003";
    out += lyrics.empty() ? '0' : '1';
    out += timeStamps ? '1' : '0';
    out += '0';
    for (const auto& f : FTagList) {
        // Already written above from the current lyrics; a stored copy would be a second one.
        if (text::SameText(f->Key(), "IND")) continue;
        std::string data;
        if (const auto* image = dynamic_cast<const TQFDLyrics3v2ImageField*>(f.get()))
            data = image->Content();
        else if (const auto* t = dynamic_cast<const TQFDAbstractTextField*>(f.get()))
            data = t->Content();
        // Keeps the length within the five digits that Parse expects.
        data = CutUtf8(data, kMaxFieldSize);
        out += f->Key().substr(0, 3) + Digits(data.size(), 5) + data;
    }
    // A seventh digit would shift the end marker: no reader could find the tag
    // and the bytes would be taken for audio.
    if (out.size() > kMaxTagSize)
        throw EQFDAudioFile(
            "The Lyrics3v2 tag is too large to be written: " + std::to_string(out.size()) +
            " bytes, at most " + std::to_string(kMaxTagSize));
    // Counts from the start marker to the last field, without these digits or the end marker, just
    // as LoadFromStream subtracts it.
    out += Digits(out.size(), 6);
    out += kEnd;
    return out;
}

void TQFDLyrics3v2Tag::SaveToStream(TQFDStream& stream) {
    stream.Write(Render());
}

std::string TQFDLyrics3v2Tag::GetContentByKey(std::string_view key) const {
    // A missing item gives null, which the cast passes on, so an absent field and a non-text field
    // both end in the empty string.
    const auto* t = dynamic_cast<const TQFDAbstractTextField*>(ItemByKey(key));
    return t ? t->Content() : std::string();
}

void TQFDLyrics3v2Tag::SetContentByKey(std::string_view key, const std::string& value) {
    TQFDAbstractTagField* f = ItemByKey(key);
    if (!f) {
        auto field = std::make_unique<TQFDLyrics3v2TextField>(std::string(key), true);
        field->SetValue(value);
        FTagList.push_back(std::move(field));
        return;
    }
    // An existing image field is left as it is.
    if (auto* t = dynamic_cast<TQFDAbstractTextField*>(f)) t->SetValue(value);
}

void TQFDLyrics3v2Tag::Clear() {
    // Only the fields go; FExists and FTagSize keep the values of the last load.
    FTagList.clear();
    FTagIterator->First();
}

} // namespace zelvic
