#include "audiofile/ModelConversion.h"

#include "audiofile/AudioFile.h"
#include "audiofile/SaveGuard.h"
#include "audiofile/TagWriter.h"
#include "base/Ascii.h"
#include "tags/AudioFileHelper.h"
#include "tags/ClassHelper.h"
#include "tags/PropertyList.h"
#include "tags/TextCodec.h"
#include "tags/apev2/APEv2Tag.h"
#include "tags/asf/WMAManagerManaged.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/id3v2/frames/ID3v2POPMField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"
#include "tags/id3v2/frames/ID3v2TextField.h"
#include "tags/vorbis/VorbisCommentTag.h"

#include <algorithm>
#include <bitset>
#include <functional>
#include <string_view>

namespace zelvic {

namespace {

using H = TQFDAudioFileHelper;

enum class TKind {
    Text,      // the values of the property
    Id3Getter, // the ID3v2 tag's own text, no fallback to other tags
    Small,     // decimal text above 0, else removed
    Pair,      // current/total of a track or disc pair in one field
    Current,   // the current number of a pair alone
    Date,
    Featured,
    Rating,    // the model's rating on the scale the key's readers use
    Subtracks, // only when the original fields are copied
    IfPresent, // the property's text, only where the target already has the key
    Artists,   // the artist list, unless it only repeats the artist's values
};

// One field a writer fills. Without a key it is written under the property's
// write key(s) of the target's format in the property table.
struct TStep {
    TQFDProperty Property;
    TKind Kind = TKind::Text;
    std::string_view Key = {};
};

// Vorbis comments, in the order they are written.
constexpr TStep kVorbisSteps[] = {
    {pObscure, TKind::Small},
    {pReleaseType, TKind::Small},
    {pQuality, TKind::Small},
    {pTitle},
    {pMultipleArtists, TKind::Artists},
    {pArtist},
    {pAlbum},
    {pComment},
    {pGenre},
    {pLyrics},
    {pFeaturedArtist, TKind::Featured},
    {pSubTitle},
    {pAlbumArtist},
    {pRemix},
    {pArtistSortOrder},
    {pAlbumSortOrder},
    {pTitleSortOrder},
    {pBandOrchestra},
    {pBiography},
    {pBPM},
    {pComposer},
    {pConductor},
    {pCopyright},
    {pEncodedBy},
    {pLyricist},
    {pMood},
    {pOriginalFilename},
    {pPreference},
    {pPublisher},
    {pSituation},
    {pStudio},
    {pTempo},
    {pOriginalTitle},
    {pOriginalArtist},
    {pArtistURL},
    {pAudioFileURL},
    {pOriginalLyricist},
    {pLanguage},
    {pAlbumArtistSortOrder},
    {pPartOfSeries},
    {pSubtracks, TKind::Subtracks},
    {pAlbumSubtitle},
    {pAlbumID},
    {pMedia},
    {pSoftwareSettings},
    {pContentGroupDescription},
    {pCommercialURL},
    {pRadioStationURL},
    {pPublisherURL},
    {pTIPL},
    {pTMCL},
    {pOwner},
    {pProducedNotice},
    // Numbers and totals in fields of their own, as the other taggers write them.
    {pCurrentTrack, TKind::Current},
    {pTotalTrack, TKind::Small},
    {pCurrentCD, TKind::Current},
    {pTotalCD, TKind::Small},
    {pCompilation, TKind::Small},
    {pRating, TKind::Rating, "FMPS_RATING"},
    {pRating, TKind::Rating, "RATING"},
    {pRecordingDate, TKind::Date},
    {pReleaseDate, TKind::Date},
    {pOriginalRecordingDate, TKind::Date},
    {pCatalogNumber},
    {pISRC},
    {pCustomTagField1},
    {pCustomTagField2},
    {pCustomTagField3},
    {pCustomTagField4},
    {pCustomTagField5},
    {pInitialKey},
    {pPUID, TKind::Id3Getter},
    {pAcoustID_ID, TKind::Id3Getter},
    {pAcoustID_Fingerprint, TKind::Id3Getter},
    {pMusicBrainzAlbumID, TKind::Id3Getter},
    {pMusicBrainzArtistID, TKind::Id3Getter},
    {pMusicBrainzAlbumArtistID, TKind::Id3Getter},
    {pMusicBrainzReleaseGroupID, TKind::Id3Getter},
    {pMusicBrainzRecordingID, TKind::Id3Getter},
};

// Names of older versions of the program; a rebuilt comment drops them, as
// their values are written under the keys above. (VERSION stays: to other
// taggers it names the version of a track, more than its remixer.)
constexpr std::string_view kVorbisLegacy[] = {
    "Q9_RELEASE_TYPE",   "Q9_OBSCURE",      "Q9_CUSTOM_1",
    "Q9_CUSTOM_2",       "Q9_CUSTOM_3",     "Q9_CUSTOM_4",
    "Q9_CUSTOM_5",       "Q9_TAGGING_TIME", "Q9_QUALITY",
    "Q9_PART_OF_SERIES", "ARTISTSORTORDER", "ALBUMARTISTSORTORDER",
    "Q9_RATING",         "ALBUM ARTIST",    "PART",
    "ENCODED-BY",        "ENCODED BY",      "PUBLISHER",
    "ORGANIZATION",      "SOURCEMEDIA",     "ENCODING",
    "INITIALKEY",        "LABELNO",         "ORIGYEAR",
    "RELEASEYEAR",       "ALBUMSORTORDER",  "TITLESORTORDER",
    "ORIGINALTITLE",     "AUTHORURL",       "CONTENTGROUPDESCRIPTION",
    "ALBUMSUBTITLE",
};

constexpr TStep kAPEv2Steps[] = {
    {pArtist},
    {pTitle},
    {pAlbum},
    {pComment},
    {pGenre},
    {pLyrics},
    {pFeaturedArtist, TKind::Featured},
    {pSubTitle},
    {pAlbumArtist},
    {pRemix},
    {pArtistSortOrder},
    {pAlbumSortOrder},
    {pTitleSortOrder},
    {pAlbumArtistSortOrder},
    {pBandOrchestra},
    {pBiography},
    {pBPM},
    {pBPM, TKind::IfPresent, "MM/BPM"},
    {pBPM, TKind::IfPresent, "WM/BPM"},
    {pComposer},
    {pConductor},
    {pCopyright},
    {pEncodedBy},
    {pLyricist},
    {pMood},
    {pOriginalFilename},
    {pPreference},
    {pPublisher},
    {pSituation},
    {pStudio},
    {pTempo},
    {pOriginalTitle},
    {pOriginalArtist},
    {pArtistURL},
    {pAudioFileURL},
    {pOriginalLyricist},
    {pLanguage},
    {pPartOfSeries},
    {pSubtracks, TKind::Subtracks},
    {pAlbumSubtitle},
    {pAlbumID},
    {pMedia},
    {pSoftwareSettings},
    {pContentGroupDescription},
    {pCommercialURL},
    {pRadioStationURL},
    {pPublisherURL},
    {pTIPL},
    {pTMCL},
    {pOwner},
    {pProducedNotice},
    {pCurrentTrack, TKind::Pair},
    {pCurrentCD, TKind::Pair},
    {pRating, TKind::Rating},
    {pObscure, TKind::Small},
    {pReleaseType, TKind::Small},
    {pQuality, TKind::Small},
    {pCompilation, TKind::Small},
    {pRecordingDate, TKind::Date},
    {pReleaseDate, TKind::Date},
    {pOriginalRecordingDate, TKind::Date},
    {pCatalogNumber},
    {pISRC},
    {pMultipleArtists, TKind::Artists},
    {pCustomTagField1},
    {pCustomTagField2},
    {pCustomTagField3},
    {pCustomTagField4},
    {pCustomTagField5},
    {pInitialKey},
    {pPUID},
    {pAcoustID_ID, TKind::Id3Getter},
    {pAcoustID_Fingerprint, TKind::Id3Getter},
    {pMusicBrainzArtistID, TKind::Id3Getter},
    {pMusicBrainzAlbumID, TKind::Id3Getter},
    {pMusicBrainzAlbumArtistID, TKind::Id3Getter},
    {pMusicBrainzReleaseGroupID, TKind::Id3Getter},
    {pMusicBrainzRecordingID, TKind::Id3Getter},
};

// Keys of older versions of the program that a rebuilt APEv2 tag drops.
constexpr std::string_view kAPEv2Legacy[] = {
    "CD",
    "AlbumArtist",
    "Remix",
    "SetSubtitle",
    "Q9_Rating",
    "AlbumSortOrder",
    "ArtistSortOrder",
    "TitleSortOrder",
    "OriginalTitle",
    "OriginalArtist",
    "Publisher",
    "SoftwareSettings",
    "InitialKey",
    "ContentGroupDescription",
    "ArtistURL",
    "OriginalRecordingDate",
};

// The rows whose value is kept when the model has none (APreserve).
struct TASFStep {
    TStep Step;
    // Handed to UpdateItem as its last argument. Rows of kind Small must not rely on it, because
    // ConvertModelToASF removes their attribute itself when the value is empty.
    bool Preserve = false;
};

constexpr TASFStep kASFSteps[] = {
    {{pArtist}},
    {{pTitle}},
    {{pAlbum}},
    {{pComment}},
    {{pGenre}},
    {{pLyrics}},
    {{pFeaturedArtist, TKind::Featured}},
    {{pSubTitle}},
    {{pAlbumArtist}},
    {{pRemix}},
    {{pArtistSortOrder}},
    {{pAlbumSortOrder}},
    {{pTitleSortOrder}},
    {{pBandOrchestra}},
    {{pBiography}},
    {{pBPM, TKind::Text, "WM/BeatsPerMinute"}},
    {{pBPM, TKind::IfPresent, "MM/BPM"}},
    {{pBPM, TKind::IfPresent, "WM/BPM"}},
    {{pComposer}},
    {{pConductor}},
    {{pCopyright}},
    {{pEncodedBy}},
    {{pLyricist}},
    {{pMood}},
    {{pOriginalFilename}},
    {{pPreference}},
    {{pPublisher}},
    {{pSituation}},
    {{pStudio}},
    {{pTempo}},
    {{pOriginalTitle}},
    {{pOriginalArtist}},
    {{pArtistURL}},
    {{pAudioFileURL}},
    {{pOriginalLyricist}},
    {{pLanguage}},
    {{pPartOfSeries}},
    {{pSubtracks}},
    {{pAlbumSubtitle}},
    {{pAlbumID}},
    {{pMedia}},
    {{pSoftwareSettings}},
    {{pContentGroupDescription}},
    {{pCommercialURL}},
    {{pRadioStationURL}},
    {{pPublisherURL}},
    {{pTIPL}},
    {{pTMCL}},
    {{pISRC}},
    {{pCatalogNumber}},
    {{pOwner}},
    {{pProducedNotice}},
    {{pCurrentTrack, TKind::Pair}},
    {{pCurrentCD, TKind::Pair}},
    {{pAlbumArtistSortOrder}},
    {{pObscure, TKind::Small}},
    {{pReleaseType, TKind::Small}},
    {{pQuality, TKind::Small}},
    {{pRecordingDate, TKind::Date, "Q9/RecordingYear"}},
    {{pReleaseDate, TKind::Date, "WM/Year"}},
    {{pReleaseDate, TKind::IfPresent, "Q9/ReleaseYear"}},
    {{pOriginalRecordingDate, TKind::Date}},
    {{pMultipleArtists, TKind::Artists}},
    {{pCustomTagField1}},
    {{pCustomTagField2}},
    {{pCustomTagField3}},
    {{pCustomTagField4}},
    {{pCustomTagField5}},
    {{pInitialKey}},
    {{pPUID}, true},
    {{pAcoustID_ID, TKind::Id3Getter}, true},
    {{pAcoustID_Fingerprint, TKind::Id3Getter}, true},
    {{pMusicBrainzArtistID, TKind::Id3Getter}, true},
    {{pMusicBrainzAlbumID, TKind::Id3Getter}, true},
    {{pMusicBrainzAlbumArtistID, TKind::Id3Getter}, true},
    {{pMusicBrainzReleaseGroupID, TKind::Id3Getter}, true},
    {{pMusicBrainzRecordingID, TKind::Id3Getter}, true},
};

// Calls f(key) for every key a step of format fmt is written under.
template <typename F> void StepKeys(TTagFormat fmt, const TStep& s, F f) {
    if (!s.Key.empty()) {
        f(s.Key);
        return;
    }
    AnyKey(Keys(fmt, s.Property).Write, [&](std::string_view k) {
        f(k);
        return false;
    });
}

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

// The rating scale of the key a rating is written under.
TRatingScale ScaleOf(std::string_view key) {
    if (text::SameText(key, "FMPS_RATING")) return TRatingScale::Fraction;
    if (text::SameText(key, "rate")) return TRatingScale::Percent;
    if (text::SameText(key, "WM/SharedUserRating")) return TRatingScale::SharedUser;
    return TRatingScale::Stars;
}

// The values of one step under key; an empty list removes the key. present
// tells whether the target already holds a non-empty value under the key.
std::vector<std::string> StepValues(const TQFDAudioFile& model, const TStep& s,
                                    std::string_view key, bool copyOriginalFields, bool present) {
    auto one = [](std::string v) {
        return v.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::move(v)};
    };
    switch (s.Kind) {
    case TKind::Text:
        return ModelValues(model, s.Property);
    case TKind::Artists:
        return ArtistsOnlyRepeatArtist(model) ? std::vector<std::string>{}
                                              : ModelValues(model, s.Property);
    case TKind::Id3Getter:
        return one(model.ID3v2Tag().PropertyGetter()->GetText(s.Property));
    case TKind::Small:
        return one(SmallText(model.GetNumber(s.Property)));
    case TKind::Pair:
        return one(
            H::TrackItemToString({model.GetNumber(s.Property),
                                  model.GetNumber(static_cast<TQFDProperty>(s.Property + 1))}));
    case TKind::Current:
        return one(SmallText(model.GetNumber(s.Property)));
    case TKind::Date:
        return one(DateText(model, s.Property));
    case TKind::Featured:
        return one(H::CompactFeaturedArtistString(model.GetFeaturedArtist()));
    case TKind::Rating:
        return one(TQFDClassHelper::RatingToScale(model.GetNumber(pRating), ScaleOf(key)));
    case TKind::Subtracks:
        return copyOriginalFields ? one(model.GetText(s.Property)) : std::vector<std::string>{};
    case TKind::IfPresent:
        if (!present) return {};
        if (Property(s.Property).Kind == TPropertyKind::Date)
            return one(DateText(model, s.Property));
        return one(model.GetText(s.Property));
    }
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

// A field name a Vorbis comment or an APEv2 tag can hold: printable ASCII,
// no "=" (which ends a Vorbis name).
bool PlainFieldName(std::string_view name) {
    return name.size() >= 2 && name.size() <= 255 &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return c >= 0x20 && c < 0x7E && c != '='; });
}

} // namespace

// The artist list as the program packs it ("|A|,|B|") from the artist's values:
// such a list says nothing the artist field does not, and is not written.
bool ArtistsOnlyRepeatArtist(const TQFDAudioFile& model) {
    const std::vector<std::string> artists = ModelValues(model, pArtist);
    std::string packed;
    for (size_t i = 0; i < artists.size(); ++i)
        packed += (i ? ",|" : "|") + artists[i] + "|";
    return packed == model.GetText(pMultipleArtists);
}

std::vector<std::pair<std::string, std::string>> ModelUserFields(const TQFDAudioFile& model) {
    std::vector<std::pair<std::string, std::string>> out;
    const TID3v2TagIterator& it = *model.ID3v2Tag().Iterator();
    for (int i = 0; i < it.TXXXCount(); ++i) {
        const TQFDID3v2TXXXWXXXField* f = it.TXXX(i);
        if (f->Content().empty() || f->Description().empty() ||
            IsKnownFieldKey(tfID3v2, f->Description()))
            continue;
        out.emplace_back(f->Description(), f->Content());
    }
    return out;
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
    for (std::string_view key : kVorbisLegacy)
        if (target.FindField(key)) target.SetValuesByKey(key, {});
    for (const TStep& s : kVorbisSteps) {
        StepKeys(tfVorbis, s, [&](std::string_view key) {
            const TQFDVorbisCommentField* old = target.FindField(key);
            const bool present = old && !old->Content().empty();
            std::vector<std::string> values =
                StepValues(model, s, key, copyOriginalFields, present);
            if (values.empty() && !old) return;
            target.SetValuesByKey(key, std::move(values));
        });
    }
    for (const auto& [name, value] : ModelReplayGain(model))
        target.SetContentByKey(text::UpperAscii(name), value);
    for (const auto& [name, value] : ModelUserFields(model))
        if (PlainFieldName(name) && !IsKnownFieldKey(tfVorbis, name))
            target.SetContentByKey(text::UpperAscii(name), value);
    if (!pictures) return;
    const TID3v2TagIterator& it = *model.ID3v2Tag().Iterator();
    for (int i = 0; i < it.APICCount(); ++i)
        target.AddPictureFromAPIC(*it.APIC(i));
}

void ConvertModelToAPEv2Tag(const TQFDAudioFile& model, TQFDAPEv2Tag& target,
                            bool copyOriginalFields) {
    target.ClearLegacyItems();
    for (std::string_view key : kAPEv2Legacy)
        if (!target.GetContentByKey(key).empty()) target.SetValuesByKey(key, {});
    for (const TStep& s : kAPEv2Steps) {
        StepKeys(tfAPEv2, s, [&](std::string_view key) {
            const bool present = !target.GetContentByKey(key).empty();
            std::vector<std::string> values =
                StepValues(model, s, key, copyOriginalFields, present);
            if (values.empty() && !present) return;
            target.SetValuesByKey(key, std::move(values));
        });
    }
    for (const auto& [name, value] : ModelReplayGain(model))
        target.SetContentByKey(text::UpperAscii(name), value);
    for (const auto& [name, value] : ModelUserFields(model))
        if (PlainFieldName(name) && !IsKnownFieldKey(tfAPEv2, name))
            target.SetContentByKey(name, value);
    // An item is named after its picture type: a second picture of a type
    // would take the first one's place (the back cover the front's).
    const TID3v2TagIterator& it = *model.ID3v2Tag().Iterator();
    std::bitset<256> types;
    for (int i = 0; i < it.APICCount(); ++i) {
        const uint8_t type = it.APIC(i)->PictureType() <= 20 ? it.APIC(i)->PictureType() : 0;
        if (types[type]) continue;
        types[type] = true;
        target.AddPictureFromAPIC(*it.APIC(i));
    }
}

void ConvertModelToASF(const TQFDAudioFile& model, TWMAManagerManaged& target) {
    for (const TASFStep& a : kASFSteps) {
        StepKeys(tfASF, a.Step, [&](std::string_view k) {
            const std::string key(k);
            const bool present = target.AttributeExists(key);
            if (a.Step.Kind == TKind::IfPresent && !present) return;
            std::vector<std::string> values = StepValues(model, a.Step, key, true, present);
            if (key == "WM/Year") values = ASFYear(model, std::move(values));
            // WM/Year holds the recording date when there is no release date.
            if (key == "Q9/RecordingYear" && DateText(model, pReleaseDate).empty()) values.clear();
            // A number of 0 removes an attribute that exists and adds none.
            if (values.empty() && !present) return;
            if (a.Step.Kind == TKind::Small && values.empty()) {
                target.RemoveAttribute(key);
                return;
            }
            target.UpdateItem(key, values, a.Preserve);
        });
    }
    // Players keep the rating as a number and the compilation as a flag.
    const std::string rating =
        TQFDClassHelper::RatingToScale(model.GetNumber(pRating), TRatingScale::SharedUser);
    if (rating.empty())
        target.RemoveAttribute("WM/SharedUserRating");
    else
        target.SetNumberAttribute("WM/SharedUserRating", adtDWord,
                                  static_cast<uint32_t>(text::StrToIntDef(rating, 0)));
    const std::string compilation(Keys(tfASF, pCompilation).Write);
    if (model.GetNumber(pCompilation) > 0)
        target.SetNumberAttribute(compilation, adtBool, 1);
    else
        target.RemoveAttribute(compilation);
    for (const auto& [name, value] : ModelReplayGain(model))
        target.UpdateItem(name, value, false);
    for (const auto& [name, value] : ModelUserFields(model))
        if (!IsKnownFieldKey(tfASF, name)) target.UpdateItem(name, value, false);
    target.ClearAPIC();
    const TID3v2TagIterator& it = *model.ID3v2Tag().Iterator();
    for (int i = 0; i < it.APICCount(); ++i)
        target.AddPictureFromAPIC(*it.APIC(i));
}

namespace {

// The destination's fields that survive a rewrite (replay gain, unknown fields).
void CopyNeededVorbisFields(const TQFDAudioFileVorbisCommentTag& from,
                            TQFDAudioFileVorbisCommentTag& to, bool all) {
    for (const TQFDVorbisCommentField* f : from.Fields())
        if (f->Exists() && (all || f->GetIsCopyNeeded())) to.SetValuesByKey(f->Key(), f->Values());
}

// The Vorbis comments of a FLAC or an Ogg file.
class TVorbisTagWriter final : public ITagWriter {
  public:
    explicit TVorbisTagWriter(bool flac) : FFLAC(flac) {}
    void Write(const std::string& fileName, const TTagCaches& caches,
               bool overrideReadOnly) const override {
        TQFDAudioFile work;
        tagcache::RequireLoad(work, fileName, FFLAC);
        TQFDAudioFileVorbisCommentTag target;
        target.SetIsFLAC(FFLAC);
        CopyNeededVorbisFields(work.VorbisTag(), target, false);
        const auto model = tagcache::LoadModel(caches.ID3v2);
        // Ogg files carry pictures as METADATA_BLOCK_PICTURE comments since the
        // comment header is repaginated.
        ConvertModelToVorbisTag(*model, target, false, true);
        const TSaveGuard guard(fileName, tagcache::RewriteSize(fileName, caches.ID3v2),
                               overrideReadOnly);
        if (FFLAC)
            TQFDAudioFileFLACFile::SaveTag(fileName, target, true);
        else
            TQFDAudioFileOGGVorbisFile::SaveTag(fileName, target, true);
    }

  private:
    bool FFLAC;
};

class TWMATagWriter final : public ITagWriter {
  public:
    void Write(const std::string& fileName, const TTagCaches& caches,
               bool overrideReadOnly) const override {
        TWMAManagerManaged attributes;
        attributes.ReadFile(fileName);
        if (attributes.ErrorDuringLoad())
            throw EQFDAudioFile("Cannot read the ASF header of \"" + fileName + "\"");
        const auto model = tagcache::LoadModel(caches.ID3v2);
        ConvertModelToASF(*model, attributes);
        const TSaveGuard guard(fileName, tagcache::RewriteSize(fileName, caches.ID3v2),
                               overrideReadOnly);
        attributes.ApplyChanges(fileName);
    }
};

} // namespace

const ITagWriter& FLACTagWriter() {
    static const TVorbisTagWriter writer(true);
    return writer;
}

const ITagWriter& OggTagWriter() {
    static const TVorbisTagWriter writer(false);
    return writer;
}

const ITagWriter& WMATagWriter() {
    static const TWMATagWriter writer;
    return writer;
}

} // namespace zelvic
