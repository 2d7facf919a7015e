#include "tags/apev2/APE2TextField.h"

#include "tags/PropertyList.h"
#include "tags/TextCodec.h"
#include "tags/apev2/APEItem.h"

#include <algorithm>

namespace zelvic {

namespace {

// The keys the property table and the replay gain reading use; an item under
// any other key belongs to someone else and survives a rebuild of the tag.
constexpr std::string_view kMappedKeys[] = {
    "Title",
    "Subtitle",
    "Artist",
    "Album",
    "Debut Album",
    "Publisher",
    "Conductor",
    "Track",
    "Composer",
    "Comment",
    "Copyright",
    "Publicationright",
    "EAN/UPC",
    "ISBN",
    "Catalog",
    "Year",
    "Record Date",
    "Record Location",
    "Genre",
    "ISRC",
    "Language",
    "Bibliography",
    "MP3GAIN_ALBUM_MINMAX",
    "REPLAYGAIN_TRACK_GAIN",
    "REPLAYGAIN_TRACK_PEAK",
    "REPLAYGAIN_ALBUM_GAIN",
    "REPLAYGAIN_ALBUM_PEAK",
    "Remix",
    "Q9_Rating",
    "ReleaseType",
    "ReleaseYear",
    "Q9_FeaturedArtist",
    "Q9_BPM",
    "Mood",
    "Preference",
    "Situation",
    "Tempo",
    "CD",
    "SetSubtitle",
    "Q9_AlbumGUID",
    "ArtistSortOrder",
    "AlbumSortOrder",
    "TitleSortOrder",
    "BandOrchestra",
    "AlbumArtist",
    "Q9_Subtracks",
    "Lyrics",
    "EncodedBy",
    "Lyricist",
    "OriginalFilename",
    "OriginalTitle",
    "OriginalArtist",
    "ArtistURL",
    "AudioFileURL",
    "OriginalLyricist",
    "PartOfSeries",
    "Q9_TaggingTime",
    "Quality",
    "OriginalRecordingDate",
    "Media",
    "SoftwareSettings",
    "CommercialURL",
    "ContentGroupDescription",
    "FileOwner",
    "ProducedNotice",
    "PublisherURL",
    "RadioStationURL",
    "Q9_TIPL",
    "Q9_TMCL",
    "CatalogNumber",
    "Q9_ISRC",
};

// Keys of other taggers that a rebuild keeps although they look mapped.
constexpr std::string_view kAlwaysCopied[] = {"Debut Album", "Publicationright", "EAN/UPC", "ISBN",
                                              "Q9_Subtracks"};

// Items whose "0" means unset.
constexpr std::string_view kZeroIsAbsent[] = {"ReleaseType", "Quality", "Q9_Rating"};

// The lists of people keep their NUL separators: the getter turns them into lines.
bool KeepsSeparators(std::string_view key) {
    return text::SameText(key, "Q9_TIPL") || text::SameText(key, "Q9_TMCL");
}

std::string JoinValues(const std::vector<std::string>& values, char separator) {
    std::string joined;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) joined += separator;
        joined += values[i];
    }
    return joined;
}

} // namespace

bool TQFDAPE2TextField::GetExists() const {
    if (IsBinary()) return !FRaw.empty();
    if (FContent.empty()) return false;
    for (const std::string_view key : kZeroIsAbsent)
        if (text::SameText(FKey, key)) return FContent != "0";
    return true;
}

void TQFDAPE2TextField::Clear() {
    FContent.clear();
    FValues.clear();
    FRaw.clear();
    FFlags &= ~uint32_t{6};
}

void TQFDAPE2TextField::SetValue(const std::string& value) {
    Clear();
    FContent = value;
    if (!value.empty()) FValues.push_back(value);
}

void TQFDAPE2TextField::SetValues(std::vector<std::string> values) {
    Clear();
    FContent = JoinValues(values, KeepsSeparators(FKey) ? '\0' : ',');
    FValues = std::move(values);
}

void TQFDAPE2TextField::LoadValue(std::string_view value, uint32_t flags) {
    FContent.clear();
    FValues.clear();
    FRaw.clear();
    FFlags = flags;
    FTagLength = static_cast<uint32_t>(value.size());
    if (IsBinary()) {
        FRaw = std::string(value);
        return;
    }
    // The IMAGE item of an old tagger holds no text anyone reads.
    if (FKey == "IMAGE") return;
    const std::string decoded = text::SanitizeUtf8(value);
    for (size_t start = 0; start <= decoded.size();) {
        size_t zero = decoded.find('\0', start);
        if (zero == std::string::npos) zero = decoded.size();
        // A terminator or doubled separator leaves an empty value: it carries nothing.
        if (zero > start) FValues.push_back(decoded.substr(start, zero - start));
        start = zero + 1;
    }
    FContent = JoinValues(FValues, KeepsSeparators(FKey) ? '\0' : ',');
}

std::string TQFDAPE2TextField::ValueBytes() const {
    if (IsBinary()) return FRaw;
    if (FValues.size() > 1) return JoinValues(FValues, '\0');
    return FContent;
}

std::string TQFDAPE2TextField::Render() const {
    // Only the kind of the item survives; its read-only flag is not written back.
    return ape::RenderItem(FKey, FFlags & 6, ValueBytes());
}

void TQFDAPE2TextField::SaveToStream(TQFDStream& stream) {
    stream.Write(Render());
}

bool TQFDAPE2TextField::IsCopyNeeded() const {
    const std::string upper = text::UpperAscii(FKey);
    if (upper.find("MP3GAIN_") != std::string::npos ||
        upper.find("REPLAYGAIN_") != std::string::npos)
        return true;
    for (const std::string_view key : kAlwaysCopied)
        if (text::SameText(FKey, key)) return true;
    // Every key of the property table is written from the model, or removed.
    return std::find(std::begin(kMappedKeys), std::end(kMappedKeys), FKey) ==
               std::end(kMappedKeys) &&
           !IsKnownFieldKey(tfAPEv2, FKey);
}

void TQFDAPE2TextField::Describe(TTagFieldInfo& info) const {
    if (IsBinary())
        info.ByteSize = FRaw.size();
    else
        info.Content = text::ReplaceAll(FContent, std::string_view("\0", 1), ",");
}

} // namespace zelvic
