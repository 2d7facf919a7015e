/*
 * Keeps the values of one field in two forms: a list, which is measured and written, and the same
 * values joined by commas in FContent. SetValue, SetValues and AddValue change both together, so
 * that the text and the written entries agree. The name tables classify a field by its key, which
 * decides whether a rebuild has to copy it.
 */
#include "tags/vorbis/VorbisCommentField.h"

#include "tags/PropertyList.h"
#include "tags/TextCodec.h"

#include <algorithm>
#include <string_view>

namespace zelvic {

namespace {

// The names the program reads and writes itself; every other name is carried
// through a rebuild unchanged.
constexpr std::string_view kKnownFields[] = {
    "TITLE",
    "ALBUM ARTIST",
    "ALBUMARTIST",
    "CATALOG NUMBER",
    "VERSION",
    "ALBUM",
    "TRACKNUMBER",
    "ARTIST",
    "ORGANIZATION",
    "COMMENT",
    "GENRE",
    "DATE",
    "LOCATION",
    "COPYRIGHT",
    "PUBLISHER",
    "ISRC",
    "LABELNO",
    "SOURCEMEDIA",
    "ENCODED-BY",
    "ENCODING",
    "COMPOSER",
    "LYRICIST",
    "CONDUCTOR",
    "ENSEMBLE",
    "PART",
    "RATING",
    "Q9_SUBTITLE",
    "Q9_ALBUM_SUBTITLE",
    "Q9_BAND_ORCH",
    "Q9_FEAT_ARTIST",
    "DISCNUMBER",
    "BPM",
    "Q9_RATING",
    "ORIGYEAR",
    "MOOD",
    "ORIGINALLYRICIST",
    "ORIGINALTITLE",
    "PRODUCEDNOTICE",
    "PUBLISHERURL",
    "RELEASEYEAR",
    "PREFERENCE",
    "TEMPO",
    "BIOGRAPHY",
    "FILEOWNER",
    "INVOLVEDPEOPLES",
    "Q9_MOOD",
    "MUSICIANCREDITS",
    "COMMERCIALURL",
    "CONTENCTGROUPDESCRIPTION",
    "CONTENTGROUPDESCRIPTION",
    "ORIGINALFILENAME",
    "ALBUMARTISTSORT",
    "ALBUMSORTORDER",
    "ARTISTSORT",
    "TITLESORTORDER",
    "SITUATION",
    "Q9_SITUATION",
    "Q9_PREFERENCE",
    "Q9_TEMPO",
    "RELEASE_TYPE",
    "Q9_RELEASE_YEAR",
    "Q9_ASO",
    "Q9_ARSO",
    "Q9_TSO",
    "Q9_BIO",
    "Q9_CONDUCTOR",
    "Q9_COMP",
    "Q9_ENCODEDBY",
    "Q9_FILEOWNER",
    "Q9_ALBUM_ARTIST",
    "Q9_SUBTRACKS",
    "Q9_LYRICS",
    "LYRICS",
    "Q9_LYRICIST",
    "Q9_ORIGINAL_FILENAME",
    "Q9_ORIGINAL_TITLE",
    "Q9_ORIGINAL_ARTIST",
    "ORIGINALARTIST",
    "Q9_ARTIST_URL",
    "Q9_AUDIO_FILE_URL",
    "Q9_LANGUAGE",
    "LANGUAGE",
    "Q9_ORIGINAL_LYRICIST",
    "PART_OF_SERIES",
    "TAGGING_TIME",
    "QUALITY",
    "Q9_ORIGINAL_DATE",
    "AUDIOFILEURL",
    "RADIOSTATIONURL",
    "AUTHORURL",
    "Q9_ALBUM_GUID",
    "Q9_MEDIA",
    "Q9_SOFTWARE_SETTINGS",
    "Q9_COMMERCIAL_URL",
    "Q9_CONTENTGROUPDESCRIPTION",
    "Q9_PRODUCEDNOTICE",
    "Q9_PUBLISHERURL",
    "Q9_RADIOSTATIONURL",
    "Q9_TIPL",
    "Q9_TMCL",
    "Q9_CATALOG_NUMBER",
    "Q9_ISRC",
    "REPLAYGAIN_TRACK_PEAK",
    "REPLAYGAIN_TRACK_GAIN",
    "REPLAYGAIN_ALBUM_PEAK",
    "REPLAYGAIN_ALBUM_GAIN",
};
// Pins the size of the table: adding or removing a name stops the build until this number is
// changed too.
static_assert(std::size(kKnownFields) == 106);

// The first four names are in kKnownFields as well; the reference loudness is not.
constexpr std::string_view kReplayGainFields[] = {"REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_TRACK_GAIN",
                                                  "REPLAYGAIN_ALBUM_PEAK", "REPLAYGAIN_ALBUM_GAIN",
                                                  "REPLAYGAIN_REFERENCE_LOUDNESS"};

template <size_t N> bool OneOf(std::string_view key, const std::string_view (&names)[N]) {
    return std::any_of(std::begin(names), std::end(names),
                       [&](std::string_view n) { return text::SameText(n, key); });
}

} // namespace

TQFDVorbisCommentField::TQFDVorbisCommentField(std::string key, std::string value)
    : TQFDAbstractTextField(std::move(key), false) {
    SetValue(value);
}

// Commas are not split: "A,B" stays one value here, while SetValues with "A" and "B" gives the
// same content but two entries when written.
void TQFDVorbisCommentField::SetValue(const std::string& value) {
    FValues.clear();
    if (!value.empty()) FValues.push_back(value);
    FContent = value;
}

void TQFDVorbisCommentField::SetValues(std::vector<std::string> values) {
    FValues.clear();
    FContent.clear();
    for (std::string& v : values)
        AddValue(std::move(v));
}

void TQFDVorbisCommentField::AddValue(std::string value) {
    if (value.empty()) return;
    if (!FContent.empty()) FContent += ',';
    // Has to precede the move below, which empties value. After "A" and then "B" the content is
    // "A,B" and the list holds two values.
    FContent += value;
    FValues.push_back(std::move(value));
}

// Must count exactly what SaveToStream writes. TITLE with the value "Abc" takes 4 + 5 + 1 + 3 = 13
// bytes.
int64_t TQFDVorbisCommentField::GetFrameSize() const {
    int64_t size = 0;
    for (const std::string& v : FValues)
        size += 4 + static_cast<int64_t>(FKey.size() + 1 + v.size());
    return size;
}

// The stored length covers name, "=" and value, but not its own four bytes. A field without values
// writes nothing, so the entry count of a tag has to be taken from the values and not from the
// fields.
void TQFDVorbisCommentField::SaveToStream(TQFDStream& stream) {
    for (const std::string& v : FValues) {
        stream.WriteU32LE(static_cast<uint32_t>(FKey.size() + 1 + v.size()));
        stream.Write(FKey);
        stream.WriteByte('=');
        stream.Write(v);
    }
}

// Name and values are searched one by one and with case, so a match spread over the "=" is not
// found.
bool TQFDVorbisCommentField::ContainsOggS() const {
    constexpr std::string_view capture = "OggS";
    return FKey.find(capture) != std::string::npos ||
           std::any_of(FValues.begin(), FValues.end(),
                       [&](const std::string& v) { return v.find(capture) != std::string::npos; });
}

bool TQFDVorbisCommentField::GetIsReplayGainField() const {
    return OneOf(FKey, kReplayGainFields);
}

bool TQFDVorbisCommentField::GetKnowField() const {
    return OneOf(FKey, kKnownFields) || IsKnownFieldKey(tfVorbis, FKey);
}

// Replay gain names and Q9_SUBTRACKS need their own tests because the known table lists them: the
// last test alone would leave them out of the copy.
bool TQFDVorbisCommentField::GetIsCopyNeeded() const {
    return GetIsReplayGainField() || text::SameText(FKey, "Q9_SUBTRACKS") || !GetKnowField();
}

} // namespace zelvic
