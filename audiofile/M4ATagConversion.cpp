/*
 * Converts the tag model of a work object into the items of an MP4 tag and writes that tag to a
 * file. kSteps drives the conversion: each row names a property and the kind that decides how its
 * value is fetched and stored, while the key comes from the property table. User fields and
 * pictures follow after the steps. TM4ATagWriter loads the destination and the cached model
 * separately, converts the model into the destination's tag, adds replay gain, and sets up a guard
 * before it saves.
 */
#include "audiofile/M4ATagConversion.h"

#include "audiofile/AudioFile.h"
#include "audiofile/ModelConversion.h"
#include "audiofile/SaveGuard.h"
#include "audiofile/TagWriter.h"
#include "audiofile/mp4/M4ATag.h"
#include "audiofile/mp4/M4AWriter.h"
#include "tags/AudioFileHelper.h"
#include "tags/ClassHelper.h"
#include "tags/PropertyList.h"
#include "tags/TextCodec.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"

#include <algorithm>

namespace zelvic {

namespace {

enum class TKind { Text, Date, Pair, Number, Custom, Rating, Featured, Subtracks, Artists };

// A Pair row names just its first property; the second is found by its position in TQFDProperty.
struct TStep {
    TQFDProperty Property;
    TKind Kind;
};

// The order the items are appended in; keys come from the M4A rows of the
// property table.
constexpr TStep kSteps[] = {
    {pTitle, TKind::Text},
    {pArtist, TKind::Text},
    {pSoftwareSettings, TKind::Text},
    {pAlbum, TKind::Text},
    {pRecordingDate, TKind::Date},
    {pGenre, TKind::Text},
    {pCurrentTrack, TKind::Pair},
    {pBPM, TKind::Number},
    {pCurrentCD, TKind::Pair},
    {pRating, TKind::Rating},
    {pObscure, TKind::Number},
    {pAlbumArtistSortOrder, TKind::Text},
    {pComment, TKind::Text},
    {pLyrics, TKind::Text},
    {pBandOrchestra, TKind::Text},
    {pComposer, TKind::Text},
    {pConductor, TKind::Text},
    {pCopyright, TKind::Text},
    {pEncodedBy, TKind::Text},
    {pLyricist, TKind::Text},
    {pMood, TKind::Text},
    {pPublisher, TKind::Text},
    {pOriginalArtist, TKind::Text},
    {pArtistURL, TKind::Text},
    {pAudioFileURL, TKind::Text},
    {pOriginalLyricist, TKind::Text},
    {pContentGroupDescription, TKind::Text},
    {pRadioStationURL, TKind::Text},
    {pTempo, TKind::Text},
    {pSubTitle, TKind::Text},
    {pAlbumArtist, TKind::Text},
    {pRemix, TKind::Text},
    {pFeaturedArtist, TKind::Featured},
    {pReleaseType, TKind::Number},
    {pCompilation, TKind::Number},
    {pAlbumSortOrder, TKind::Text},
    {pArtistSortOrder, TKind::Text},
    {pTitleSortOrder, TKind::Text},
    {pBiography, TKind::Text},
    {pOriginalFilename, TKind::Text},
    {pPreference, TKind::Text},
    {pSituation, TKind::Text},
    {pStudio, TKind::Text},
    {pOriginalTitle, TKind::Text},
    {pLanguage, TKind::Text},
    {pPartOfSeries, TKind::Text},
    {pSubtracks, TKind::Subtracks},
    {pReleaseDate, TKind::Date},
    {pQuality, TKind::Number},
    {pAlbumSubtitle, TKind::Text},
    {pOriginalRecordingDate, TKind::Date},
    {pAlbumID, TKind::Text},
    {pMedia, TKind::Text},
    {pCommercialURL, TKind::Text},
    {pOwner, TKind::Text},
    {pProducedNotice, TKind::Text},
    {pPublisherURL, TKind::Text},
    {pTIPL, TKind::Text},
    {pTMCL, TKind::Text},
    {pMultipleArtists, TKind::Artists},
    {pCustomTagField1, TKind::Text},
    {pCustomTagField2, TKind::Text},
    {pCustomTagField3, TKind::Text},
    {pCustomTagField4, TKind::Text},
    {pCustomTagField5, TKind::Text},
    {pInitialKey, TKind::Text},
    {pISRC, TKind::Text},
    {pCatalogNumber, TKind::Text},
    {pPUID, TKind::Text},
    {pAcoustID_ID, TKind::Custom},
    {pAcoustID_Fingerprint, TKind::Custom},
    {pMusicBrainzArtistID, TKind::Custom},
    {pMusicBrainzAlbumID, TKind::Custom},
    {pMusicBrainzAlbumArtistID, TKind::Custom},
    {pMusicBrainzReleaseGroupID, TKind::Custom},
    {pMusicBrainzRecordingID, TKind::Custom},
};

// Keys without an item of their own in iTunes' list are free-form items.
void SetText(TM4ATag& tag, std::string_view key, const std::string& value) {
    // Free-form keys lose the five characters "----:" and are written only with a value; a plain
    // key is passed on even with an empty one.
    if (!key.starts_with("----:"))
        tag.SetContentByKey(key, value);
    else if (!value.empty())
        tag.SetCustomContentByKey(key.substr(5), value);
}

// Clamping comes before the cast, which would turn 40000 into -25536; here it becomes 32767, and
// -1 becomes 0.
int16_t Small(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, 0, INT16_MAX));
}

} // namespace

void ConvertModelToM4ATag(const TQFDAudioFile& model, TM4ATag& tag, bool copyOriginalFields) {
    // Must come before the steps: several of them skip an absent value instead of removing its
    // item, so an old one left in place would survive.
    tag.PrepareForSave();
    // Otherwise the subtracks already in the destination stay, and the Subtracks step leaves them
    // alone.
    if (copyOriginalFields) tag.ClearSubtracks();
    for (const TStep& step : kSteps) {
        const TQFDProperty p = step.Property;
        const std::string_view key = Keys(tfM4A, p).Write;
        switch (step.Kind) {
        case TKind::Artists:
            if (!ArtistsOnlyRepeatArtist(model)) SetText(tag, key, model.GetText(p));
            break;
        case TKind::Text:
            // A free-form item takes the property as one text; only plain keys get the list of
            // values.
            if (key.starts_with("----:")) {
                SetText(tag, key, model.GetText(p));
                break;
            }
            // Several values of the model become one item of several values.
            if (std::vector<std::string> values = ModelValues(model, p); values.size() > 1)
                tag.SetContentByKey(key, std::move(values));
            else
                tag.SetContentByKey(key, model.GetText(p));
            break;
        case TKind::Subtracks:
            if (copyOriginalFields) tag.SetContentByKey(key, model.GetText(p));
            break;
        case TKind::Date:
            SetText(tag, key, TQFDAudioFileHelper::GetDateTimeStringForSave(model.GetDate(p)));
            break;
        case TKind::Pair:
            // p + 1 relies on the enum order: the enumerators right behind pCurrentTrack and
            // pCurrentCD must be the second numbers of their pairs.
            tag.SetTrackContentByKey(key,
                                     {model.GetNumber(p), model.GetNumber(TQFDProperty(p + 1))});
            break;
        case TKind::Number: {
            // No number is written as 0: a reader would show it.
            int16_t v = p == pBPM ? Small(text::StrToIntDef(model.GetText(pBPM), 0))
                                  : Small(model.GetNumber(p));
            // The item is a boolean, so this branch leaves before the integer write. With v at 0
            // and none of the release types below, nothing is stored.
            if (p == pCompilation) {
                // A sampler or a soundtrack is a compilation to iTunes too.
                const TReleaseType type = model.GetReleaseType();
                if (v > 0 || type == rtSampler || type == rtSoundtrack || type == rtCompilation)
                    tag.SetBooleanByKey(key, true);
                break;
            }
            if (v > 0) tag.SetIntegerContentByKey(key, v);
            break;
        }
        case TKind::Rating:
            tag.SetContentByKey(
                key, TQFDClassHelper::RatingToScale(model.GetNumber(p), TRatingScale::Percent));
            break;
        case TKind::Featured:
            tag.SetContentByKey(
                key, TQFDAudioFileHelper::CompactFeaturedArtistString(model.GetFeaturedArtist()));
            break;
        case TKind::Custom:
            // Taken directly from the ID3v2 tag, not through the model's GetText. The prefix is
            // cut without a test, so each Custom row needs a key that starts with "----:".
            tag.SetCustomContentByKey(key.substr(5), model.ID3v2Tag().PropertyGetter()->GetText(p));
            break;
        }
    }
    // Names that belong to a known property are left to the steps; writing them again here could
    // override or repeat those items.
    for (const auto& [name, value] : ModelUserFields(model))
        if (!IsKnownFieldKey(tfM4A, name)) tag.SetCustomContentByKey(name, value);
    // The items have no types: readers show the first as the front cover.
    const TID3v2TagIterator& it = *model.ID3v2Tag().Iterator();
    // Two passes move front covers ahead and keep the order otherwise: types 4, 3, 0 are written
    // as 3, 4, 0.
    for (const bool front : {true, false})
        for (int i = 0; i < it.APICCount(); ++i)
            if ((it.APIC(i)->PictureType() == 3) == front)
                tag.SetPictureContentByKey("covr", *it.APIC(i));
}

namespace {

class TM4ATagWriter final : public ITagWriter {
  public:
    void Write(const std::string& fileName, const TTagCaches& caches,
               bool overrideReadOnly) const override {
        TQFDAudioFile work;
        tagcache::RequireLoad(work, fileName);
        const auto model = tagcache::LoadModel(caches.ID3v2);
        ConvertModelToM4ATag(*model, work.M4ATag(), false);
        // No step covers replay gain, so it is added here.
        for (const auto& [name, value] : ModelReplayGain(*model))
            work.M4ATag().SetCustomContentByKey(name, value);
        // The guard is a named object so that it lives until SaveTag has returned.
        const TSaveGuard guard(fileName, tagcache::RewriteSize(fileName, caches.ID3v2),
                               overrideReadOnly);
        TM4AWriter::SaveTag(fileName, work.M4ATag());
    }
};

} // namespace

const ITagWriter& M4ATagWriter() {
    // Built on the first call and shared from then on; the writer has no state, and the reference
    // stays valid until static objects are destroyed at exit.
    static const TM4ATagWriter writer;
    return writer;
}

} // namespace zelvic
