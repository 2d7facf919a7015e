/*
 * Copies the properties of a loaded audio model into Vorbis comments, APEv2 items or ASF
 * attributes. Each format has a table that pairs a native key with a model property and a rule for
 * turning the value into text. The three Convert functions walk their table in order, let
 * StepValues produce the list of values and then write that list, where an empty list stands for
 * removal. ReplayGain texts and pictures have no table rows; they are taken from the model's ID3v2
 * frames after the loop.
 */
#include "audiofile/ModelConversion.h"

#include "audiofile/AudioFile.h"
#include "base/Ascii.h"
#include "tags/AudioFileHelper.h"
#include "tags/apev2/APEv2Tag.h"
#include "tags/asf/WMAManagerManaged.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/id3v2/frames/ID3v2POPMField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"
#include "tags/id3v2/frames/ID3v2TextField.h"
#include "tags/vorbis/VorbisCommentTag.h"

#include <functional>
#include <string_view>

namespace zelvic {

namespace {

using H = TQFDAudioFileHelper;

// The kind decides two things: how the text is made, and whether a missing value can be told from
// a zero. Small and Decimal differ only there: a quality of 0 becomes an empty list under Small
// but the text "0" under Decimal.
enum class TKind {
    Text,      // the values of the property
    Id3Getter, // the ID3v2 tag's own text, no fallback to other tags
    Small,     // decimal text above 0, else removed
    Decimal,   // decimal text, 0 included
    Pair,      // current/total of a track or disc pair
    Date,
    Featured,
    Ratings,
    Subtracks, // only when the original fields are copied
    IfPresent, // the property's text, only where the target already has the key
};

// One table row. Rows that name no kind are plain text and go through ModelValues, so they can
// yield several values; the other kinds yield one value at most.
struct TStep {
    std::string_view Key;
    TQFDProperty Property;
    TKind Kind = TKind::Text;
};

// Vorbis comments, in the order they are written.
constexpr TStep kVorbisSteps[] = {
    {"OBSCURE", pObscure, TKind::Small},
    {"RELEASE_TYPE", pReleaseType, TKind::Small},
    {"QUALITY", pQuality, TKind::Small},
    {"TITLE", pTitle},
    {"Q9_MULTIPLE_ARTISTS", pMultipleArtists},
    {"ARTIST", pArtist},
    {"ALBUM", pAlbum},
    {"COMMENT", pComment},
    {"GENRE", pGenre},
    {"LYRICS", pLyrics},
    {"Q9_FEAT_ARTIST", pFeaturedArtist, TKind::Featured},
    {"PART", pSubTitle},
    {"ALBUM ARTIST", pAlbumArtist},
    {"ALBUMARTIST", pAlbumArtist},
    {"VERSION", pRemix},
    {"ARTISTSORT", pArtistSortOrder},
    {"ALBUMSORTORDER", pAlbumSortOrder},
    {"TITLESORTORDER", pTitleSortOrder},
    {"ENSEMBLE", pBandOrchestra},
    {"BIOGRAPHY", pBiography},
    {"BPM", pBPM},
    {"COMPOSER", pComposer},
    {"CONDUCTOR", pConductor},
    {"COPYRIGHT", pCopyright},
    {"ENCODED-BY", pEncodedBy},
    {"ENCODED BY", pEncodedBy},
    {"LYRICIST", pLyricist},
    {"MOOD", pMood},
    {"ORIGINALFILENAME", pOriginalFilename},
    {"PREFERENCE", pPreference},
    {"PUBLISHER", pPublisher},
    {"ORGANIZATION", pPublisher},
    {"SITUATION", pSituation},
    {"LOCATION", pStudio},
    {"TEMPO", pTempo},
    {"ORIGINALTITLE", pOriginalTitle},
    {"ORIGINALARTIST", pOriginalArtist},
    {"AUTHORURL", pArtistURL},
    {"AUDIOFILEURL", pAudioFileURL},
    {"ORIGINALLYRICIST", pOriginalLyricist},
    {"LANGUAGE", pLanguage},
    {"ALBUMARTISTSORT", pAlbumArtistSortOrder},
    {"PART_OF_SERIES", pPartOfSeries},
    {"Q9_SUBTRACKS", pSubtracks, TKind::Subtracks},
    {"ALBUMSUBTITLE", pAlbumSubtitle},
    {"Q9_ALBUM_GUID", pAlbumID},
    {"SOURCEMEDIA", pMedia},
    {"ENCODING", pSoftwareSettings},
    {"CONTENTGROUPDESCRIPTION", pContentGroupDescription},
    {"COMMERCIALURL", pCommercialURL},
    {"RADIOSTATIONURL", pRadioStationURL},
    {"PUBLISHERURL", pPublisherURL},
    {"INVOLVEDPEOPLES", pTIPL},
    {"MUSICIANCREDITS", pTMCL},
    {"FILEOWNER", pOwner},
    {"PRODUCEDNOTICE", pProducedNotice},
    {"TRACKNUMBER", pCurrentTrack, TKind::Pair},
    {"TRACKTOTAL", pTotalTrack, TKind::IfPresent},
    {"DISCNUMBER", pCurrentCD, TKind::Pair},
    {"DISCTOTAL", pTotalCD, TKind::Small},
    {"Q9_RATING", pRating, TKind::Ratings},
    {"DATE", pRecordingDate, TKind::Date},
    {"RELEASEYEAR", pReleaseDate, TKind::Date},
    {"ORIGYEAR", pOriginalRecordingDate, TKind::Date},
    {"LABELNO", pCatalogNumber},
    {"ISRC", pISRC},
    {"CUSTOM_1", pCustomTagField1},
    {"CUSTOM_2", pCustomTagField2},
    {"CUSTOM_3", pCustomTagField3},
    {"CUSTOM_4", pCustomTagField4},
    {"CUSTOM_5", pCustomTagField5},
    {"INITIALKEY", pInitialKey},
    {"musicip_puid", pPUID, TKind::Id3Getter},
    {"ACOUSTID_FINGERPRINT", pAcoustID_Fingerprint, TKind::Id3Getter},
    {"MUSICBRAINZ_ALBUMID", pMusicBrainzAlbumID, TKind::Id3Getter},
    {"MUSICBRAINZ_ARTISTID", pMusicBrainzArtistID, TKind::Id3Getter},
    {"MUSICBRAINZ_TRACKID", pMusicBrainzRecordingID, TKind::Id3Getter},
};

// Keys that are removed from a Vorbis target before the steps run. Most have a counterpart in
// kVorbisSteps under another name, such as Q9_QUALITY and QUALITY, while Q9_TAGGING_TIME has none.
// Do not list a key in both tables: it would be cleared first, and an IfPresent row would then no
// longer find it.
constexpr std::string_view kVorbisLegacy[] = {
    "Q9_RELEASE_TYPE", "Q9_OBSCURE",        "Q9_CUSTOM_1",     "Q9_CUSTOM_2",
    "Q9_CUSTOM_3",     "Q9_CUSTOM_4",       "Q9_CUSTOM_5",     "Q9_TAGGING_TIME",
    "Q9_QUALITY",      "Q9_PART_OF_SERIES", "ARTISTSORTORDER", "ALBUMARTISTSORTORDER",
};

// APEv2 items in the order they are written. BPM is written whenever the model has a value, but
// MM/BPM and WM/BPM are only brought up to date where the target already has them, so they do not
// go on showing an older tempo. Obscure, ReleaseType and Quality are Decimal here and Small in the
// other two tables.
constexpr TStep kAPEv2Steps[] = {
    {"Artist", pArtist},
    {"Title", pTitle},
    {"Album", pAlbum},
    {"Comment", pComment},
    {"Genre", pGenre},
    {"Lyrics", pLyrics},
    {"Q9_FeaturedArtist", pFeaturedArtist, TKind::Featured},
    {"Subtitle", pSubTitle},
    {"AlbumArtist", pAlbumArtist},
    {"Remix", pRemix},
    {"ArtistSortOrder", pArtistSortOrder},
    {"AlbumSortOrder", pAlbumSortOrder},
    {"TitleSortOrder", pTitleSortOrder},
    {"AlbumArtistSort", pAlbumArtistSortOrder},
    {"BandOrchestra", pBandOrchestra},
    {"Bibliography", pBiography},
    {"BPM", pBPM},
    {"MM/BPM", pBPM, TKind::IfPresent},
    {"WM/BPM", pBPM, TKind::IfPresent},
    {"Composer", pComposer},
    {"Conductor", pConductor},
    {"Copyright", pCopyright},
    {"EncodedBy", pEncodedBy},
    {"Lyricist", pLyricist},
    {"Mood", pMood},
    {"OriginalFilename", pOriginalFilename},
    {"Preference", pPreference},
    {"Publisher", pPublisher},
    {"Situation", pSituation},
    {"Record Location", pStudio},
    {"Tempo", pTempo},
    {"OriginalTitle", pOriginalTitle},
    {"OriginalArtist", pOriginalArtist},
    {"ArtistURL", pArtistURL},
    {"AudioFileURL", pAudioFileURL},
    {"OriginalLyricist", pOriginalLyricist},
    {"Language", pLanguage},
    {"PartOfSeries", pPartOfSeries},
    {"Q9_Subtracks", pSubtracks, TKind::Subtracks},
    {"SetSubtitle", pAlbumSubtitle},
    {"Q9_AlbumGUID", pAlbumID},
    {"Media", pMedia},
    {"SoftwareSettings", pSoftwareSettings},
    {"ContentGroupDescription", pContentGroupDescription},
    {"CommercialURL", pCommercialURL},
    {"RadioStationURL", pRadioStationURL},
    {"PublisherURL", pPublisherURL},
    {"Q9_TIPL", pTIPL},
    {"Q9_TMCL", pTMCL},
    {"FileOwner", pOwner},
    {"ProducedNotice", pProducedNotice},
    {"Track", pCurrentTrack, TKind::Pair},
    {"CD", pCurrentCD, TKind::Pair},
    {"Q9_Rating", pRating, TKind::Ratings},
    {"Obscure", pObscure, TKind::Decimal},
    {"ReleaseType", pReleaseType, TKind::Decimal},
    {"Quality", pQuality, TKind::Decimal},
    {"Year", pRecordingDate, TKind::Date},
    {"ReleaseYear", pReleaseDate, TKind::Date},
    {"OriginalRecordingDate", pOriginalRecordingDate, TKind::Date},
    {"CatalogNumber", pCatalogNumber},
    {"Q9_MultipleArtists", pMultipleArtists},
    {"Custom1", pCustomTagField1},
    {"Custom2", pCustomTagField2},
    {"Custom3", pCustomTagField3},
    {"Custom4", pCustomTagField4},
    {"Custom5", pCustomTagField5},
    {"InitialKey", pInitialKey},
    {"Musicip_Puid", pPUID},
    {"Acoustid_Id", pAcoustID_ID, TKind::Id3Getter},
    {"Musicbrainz_Artistid", pMusicBrainzArtistID, TKind::Id3Getter},
    {"Musicbrainz_Albumid", pMusicBrainzAlbumID, TKind::Id3Getter},
    {"Musicbrainz_Trackid", pMusicBrainzRecordingID, TKind::Id3Getter},
};

// The rows whose value is kept when the model has none (APreserve).
struct TASFStep {
    TStep Step;
    // Handed to UpdateItem as its last argument. Rows of kind Small must not rely on it, because
    // ConvertModelToASF removes their attribute itself when the value is empty.
    bool Preserve = false;
};

// ASF attributes in the order they are updated. Only the five identifier rows at the end set
// Preserve. Q9/Rating holds one plain number here, whereas the Vorbis and APEv2 tables write the
// whole rating list. WM/Year and Q9/ReleaseYear share a property, but only WM/Year falls back to
// the recording date.
constexpr TASFStep kASFSteps[] = {
    {{"Author", pArtist}},
    {{"Title", pTitle}},
    {{"WM/AlbumTitle", pAlbum}},
    {{"Description", pComment}},
    {{"WM/Genre", pGenre}},
    {{"WM/Lyrics", pLyrics}},
    {{"Q9/FeaturedArtist", pFeaturedArtist, TKind::Featured}},
    {{"WM/SubTitle", pSubTitle}},
    {{"WM/AlbumArtist", pAlbumArtist}},
    {{"WM/ModifiedBy", pRemix}},
    {{"WM/ArtistSortOrder", pArtistSortOrder}},
    {{"WM/AlbumSortOrder", pAlbumSortOrder}},
    {{"WM/TitleSortOrder", pTitleSortOrder}},
    {{"Q9/BandOrchestra", pBandOrchestra}},
    {{"Q9/Biography", pBiography}},
    {{"WM/BeatsPerMinute", pBPM}},
    {{"MM/BPM", pBPM, TKind::IfPresent}},
    {{"WM/BPM", pBPM, TKind::IfPresent}},
    {{"WM/Composer", pComposer}},
    {{"WM/Conductor", pConductor}},
    {{"Copyright", pCopyright}},
    {{"WM/EncodedBy", pEncodedBy}},
    {{"WM/Writer", pLyricist}},
    {{"WM/Mood", pMood}},
    {{"WM/OriginalFilename", pOriginalFilename}},
    {{"Q9/Preference", pPreference}},
    {{"WM/Publisher", pPublisher}},
    {{"Q9/Situation", pSituation}},
    {{"Q9/Studio", pStudio}},
    {{"Q9/Tempo", pTempo}},
    {{"WM/OriginalAlbumTitle", pOriginalTitle}},
    {{"WM/OriginalArtist", pOriginalArtist}},
    {{"WM/AuthorURL", pArtistURL}},
    {{"WM/AudioFileURL", pAudioFileURL}},
    {{"WM/OriginalLyricist", pOriginalLyricist}},
    {{"WM/Language", pLanguage}},
    {{"Q9/PartOfSeries", pPartOfSeries}},
    {{"Q9/Subtracks", pSubtracks}},
    {{"WM/SetSubTitle", pAlbumSubtitle}},
    {{"Q9/AlbumGUID", pAlbumID}},
    {{"WM/Media", pMedia}},
    {{"WM/EncodingSettings", pSoftwareSettings}},
    {{"WM/ContentGroupDescription", pContentGroupDescription}},
    {{"CopyrightURL", pCommercialURL}},
    {{"Q9/RadioStationURL", pRadioStationURL}},
    {{"Q9/PublisherURL", pPublisherURL}},
    {{"Q9/IPL", pTIPL}},
    {{"Q9/MCL", pTMCL}},
    {{"WM/ISRC", pISRC}},
    {{"Q9/Catalog", pCatalogNumber}},
    {{"Q9/FileOwner", pOwner}},
    {{"Q9/ProducedNotice", pProducedNotice}},
    {{"WM/TrackNumber", pCurrentTrack, TKind::Pair}},
    {{"WM/PartOfSet", pCurrentCD, TKind::Pair}},
    {{"Q9/AlbumArtistSo", pAlbumArtistSortOrder}},
    {{"Q9/Rating", pRating, TKind::Small}},
    {{"Q9/Obscure", pObscure, TKind::Small}},
    {{"Q9/ReleaseType", pReleaseType, TKind::Small}},
    {{"Q9/Quality", pQuality, TKind::Small}},
    {{"Q9/RecordingYear", pRecordingDate, TKind::Date}},
    {{"WM/Year", pReleaseDate, TKind::Date}},
    {{"Q9/ReleaseYear", pReleaseDate, TKind::IfPresent}},
    {{"WM/OriginalReleaseYear", pOriginalRecordingDate, TKind::Date}},
    {{"Q9/MultipleArtists", pMultipleArtists}},
    {{"Q9/Custom1", pCustomTagField1}},
    {{"Q9/Custom2", pCustomTagField2}},
    {{"Q9/Custom3", pCustomTagField3}},
    {{"Q9/Custom4", pCustomTagField4}},
    {{"Q9/Custom5", pCustomTagField5}},
    {{"WM/InitialKey", pInitialKey}},
    {{"MusicIP/PUID", pPUID}, true},
    {{"Acoustid/Fingerprint", pAcoustID_Fingerprint, TKind::Id3Getter}, true},
    {{"MusicBrainz/Artist Id", pMusicBrainzArtistID, TKind::Id3Getter}, true},
    {{"MusicBrainz/Album Id", pMusicBrainzAlbumID, TKind::Id3Getter}, true},
    {{"MusicBrainz/Track Id", pMusicBrainzRecordingID, TKind::Id3Getter}, true},
};

// Zero and negative numbers both count as "no value": 3 gives "3", while 0 and -1 give an empty
// string, which StepValues turns into an empty list.
std::string SmallText(int32_t v) {
    return v > 0 ? std::to_string(v) : std::string();
}

// Shared by the Date rows, the IfPresent rows that hold a date and the fallback in ASFYear, so
// that a date is formatted the same way in all of them.
std::string DateText(const TQFDAudioFile& model, TQFDProperty p) {
    return H::GetDateTimeStringForSave(model.GetDate(p), false);
}

// The values of one step; an empty list removes the key. present tells
// whether the target already holds a non-empty value under the key.
std::vector<std::string> StepValues(const TQFDAudioFile& model, const TStep& s,
                                    bool copyOriginalFields, bool present) {
    // Keeps an empty string from reaching the target as a value: it becomes an empty list, which
    // the callers read as "remove or skip", and not a list with one blank entry.
    auto one = [](std::string v) {
        return v.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::move(v)};
    };
    switch (s.Kind) {
    case TKind::Text:
        return ModelValues(model, s.Property);
    case TKind::Id3Getter:
        // Goes straight to the ID3v2 property getter and not through model.GetText, so an
        // identifier found only in another tag of the source is not copied.
        return one(model.ID3v2Tag().PropertyGetter()->GetText(s.Property));
    case TKind::Small:
        return one(SmallText(model.GetNumber(s.Property)));
    case TKind::Decimal:
        // This result is never empty, so a Decimal row is written on each conversion and creates
        // its item even when the number is 0.
        return one(std::to_string(model.GetNumber(s.Property)));
    case TKind::Pair:
        // Relies on the order of TQFDProperty: the total must directly follow its current number,
        // as pTotalTrack must follow pCurrentTrack. Reordering the enumeration would pair the
        // track with some other property and the compiler would not notice.
        return one(
            H::TrackItemToString({model.GetNumber(s.Property),
                                  model.GetNumber(static_cast<TQFDProperty>(s.Property + 1))}));
    case TKind::Date:
        return one(DateText(model, s.Property));
    case TKind::Featured:
        return one(H::CompactFeaturedArtistString(model.GetFeaturedArtist()));
    case TKind::Ratings:
        return one(RatingList(model));
    case TKind::Subtracks:
        // Without copyOriginalFields the list is empty, which also takes an existing subtrack
        // entry out of the target instead of leaving it as it was.
        return copyOriginalFields ? one(model.GetText(s.Property)) : std::vector<std::string>{};
    case TKind::IfPresent:
        // Rows of this kind never create a key. Once the key is there, an empty model value still
        // gives an empty list, so the stale entry is removed and not kept.
        if (!present) return {};
        // The total is read as a number so that 0 counts as missing: a TRACKTOTAL in the target
        // goes away instead of becoming "0".
        if (s.Property == pTotalTrack) return one(SmallText(model.GetNumber(s.Property)));
        // Q9/ReleaseYear comes through here; its property is a date and needs the same formatting
        // as the Date rows.
        if (Property(s.Property).Kind == TPropertyKind::Date)
            return one(DateText(model, s.Property));
        return one(model.GetText(s.Property));
    }
    // Each kind returns inside the switch. A new kind without a case would end here and act as a
    // removal, so add its case together with the enumerator.
    return {};
}

// A release date is what other readers show as the year; a model that only
// has a recording date gives that instead of nothing.
std::vector<std::string> ASFYear(const TQFDAudioFile& model, std::vector<std::string> values) {
    // A release date wins over the recording date and passes through unchanged; the fallback is
    // tried only for an empty list.
    if (!values.empty()) return values;
    std::string recorded = DateText(model, pRecordingDate);
    // With neither date the list stays empty, so the caller does not create a year attribute.
    if (recorded.empty()) return {};
    return {std::move(recorded)};
}

} // namespace

std::string RatingList(const TQFDAudioFile& model) {
    std::string list;
    const TID3v2TagIterator& it = *model.ID3v2Tag().Iterator();
    for (int i = 0; i < it.POPMCount(); ++i) {
        const TQFDID3v2POPMField* popm = it.POPM(i);
        // The separator depends on the list built so far. Each entry contains at least "=" and a
        // number, so it is left out only before the first one: ratings of 196 for a and 64 for b
        // give "a=196;b=64".
        list += (list.empty() ? "" : ";") + popm->EMail() + "=" + std::to_string(popm->Rating());
    }
    return list;
}

// Looks up four fixed names among the TXXX frames and returns them in that order. Frames that are
// missing or empty give no pair, so callers need no test for blank values, but they also get no
// sign that a name is absent.
std::vector<std::pair<std::string, std::string>> ModelReplayGain(const TQFDAudioFile& model) {
    std::vector<std::pair<std::string, std::string>> out;
    const TID3v2TagIterator& it = *model.ID3v2Tag().Iterator();
    for (const char* name : {"replaygain_track_gain", "replaygain_track_peak",
                             "replaygain_album_gain", "replaygain_album_peak"})
        if (const auto* f = it.FindTXXXFrame(name); f && !f->Content().empty())
            out.emplace_back(name, f->Content());
    return out;
}

// Finds out whether the resolved text came from an ID3v2 text frame with several values and, if
// so, returns these separately. The property is a TQFDProperty passed as int, because the header
// does not bring in that enumeration.
std::vector<std::string> ModelValues(const TQFDAudioFile& model, int property) {
    const auto p = static_cast<TQFDProperty>(property);
    const std::string text = model.GetText(p);
    if (text.empty()) return {};
    const std::string_view key = Keys(tfID3v2, p).Write;
    // Only keys such as TPE1 name a plain text frame; TXXX is left out because it is identified by
    // its description. The comparison of Content with text makes sure that the frame really is the
    // source of the resolved text. If the model resolved the property to something else, the
    // frame's separate values would be the wrong ones and the resolved text is returned as a
    // single value.
    if (key.size() == 4 && key[0] == 'T' && key != "TXXX")
        if (const TQFDID3v2TextField* f = model.ID3v2Tag().FindTextFrame(key);
            f && f->Values().size() > 1 && f->Content() == text)
            return f->Values();
    return {text};
}

void ConvertModelToVorbisTag(const TQFDAudioFile& model, TQFDAudioFileVorbisCommentTag& target,
                             bool copyOriginalFields, bool pictures) {
    // Done before the steps, and only for keys that are there, so the steps work on a target
    // without these names.
    for (std::string_view key : kVorbisLegacy)
        if (target.FindField(key)) target.SetValuesByKey(key, {});
    for (const TStep& s : kVorbisSteps) {
        // Looked up again for each step, because earlier steps have changed the target. The
        // pointer is not used after this step has written its values.
        const TQFDVorbisCommentField* old = target.FindField(s.Key);
        const bool present = old && !old->Content().empty();
        std::vector<std::string> values = StepValues(model, s, copyOriginalFields, present);
        // Tests the field and not its content: a field that exists with empty text still goes on
        // to be removed, while an absent one is left alone.
        if (values.empty() && !old) continue;
        // RatingList has already joined all ratings into one string, so front() is the complete
        // value. No ratings are passed on as an empty string.
        if (s.Kind == TKind::Ratings) {
            // Setting the rating list also keeps RATING in step.
            target.SetContentByKey(s.Key, values.empty() ? std::string() : values.front());
            continue;
        }
        target.SetValuesByKey(s.Key, std::move(values));
    }
    // Only names the model has are written. A ReplayGain field in the target that the model lacks
    // is not touched by this loop.
    for (const auto& [name, value] : ModelReplayGain(model))
        target.SetContentByKey(text::UpperAscii(name), value);
    if (!pictures) return;
    const TID3v2TagIterator& it = *model.ID3v2Tag().Iterator();
    for (int i = 0; i < it.APICCount(); ++i)
        target.AddPictureFromAPIC(*it.APIC(i));
}

void ConvertModelToAPEv2Tag(const TQFDAudioFile& model, TQFDAPEv2Tag& target,
                            bool copyOriginalFields) {
    // Comes before the loop because the presence tests below have to see the target as it is after
    // this call; IfPresent rows depend on them.
    target.ClearLegacyItems();
    for (const TStep& s : kAPEv2Steps) {
        // Presence is judged by content here, so an item with empty text counts as absent:
        // IfPresent rows do not fill it, and an empty model value leaves it as it is.
        const bool present = !target.GetContentByKey(s.Key).empty();
        std::vector<std::string> values = StepValues(model, s, copyOriginalFields, present);
        if (values.empty() && !present) continue;
        target.SetValuesByKey(s.Key, std::move(values));
    }
    for (const auto& [name, value] : ModelReplayGain(model))
        target.SetContentByKey(text::UpperAscii(name), value);
    // There is no switch for pictures as in the Vorbis conversion; the model's pictures are added
    // on each call.
    const TID3v2TagIterator& it = *model.ID3v2Tag().Iterator();
    for (int i = 0; i < it.APICCount(); ++i)
        target.AddPictureFromAPIC(*it.APIC(i));
}

void ConvertModelToASF(const TQFDAudioFile& model, TWMAManagerManaged& target) {
    for (const TASFStep& a : kASFSteps) {
        // Existence is enough here, whatever the content, so an IfPresent row also fills an
        // attribute whose text is empty.
        const bool present = target.AttributeExists(a.Step.Key);
        if (a.Step.Kind == TKind::IfPresent && !present) continue;
        // The flag is true but changes nothing: Q9/Subtracks is a Text row in this table, and only
        // the Subtracks kind looks at it.
        std::vector<std::string> values = StepValues(model, a.Step, true, present);
        // Has to run before the test for empty values. Otherwise a model with only a recording
        // date would be skipped and a target without WM/Year would not get one.
        if (a.Step.Key == "WM/Year") values = ASFYear(model, std::move(values));
        // A number of 0 removes an attribute that exists and adds none.
        if (values.empty() && !present) continue;
        // Other kinds go on to UpdateItem with their empty list, since the Preserve flag has its
        // say there.
        if (a.Step.Kind == TKind::Small && values.empty()) {
            target.RemoveAttribute(a.Step.Key);
            continue;
        }
        target.UpdateItem(std::string(a.Step.Key), values, a.Preserve);
    }
    // The names stay in lower case for ASF, while the other two conversions write them in upper
    // case.
    for (const auto& [name, value] : ModelReplayGain(model))
        target.UpdateItem(name, value, false);
    // The clear must stay in front of the loop, or it would drop the pictures just added. It runs
    // even when the model has no pictures.
    target.ClearAPIC();
    const TID3v2TagIterator& it = *model.ID3v2Tag().Iterator();
    for (int i = 0; i < it.APICCount(); ++i)
        target.AddPictureFromAPIC(*it.APIC(i));
}

} // namespace zelvic
