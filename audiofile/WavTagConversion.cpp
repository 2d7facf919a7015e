#include "audiofile/WavTagConversion.h"

#include "audiofile/AudioFile.h"
#include "audiofile/wav/WavTag.h"
#include "tags/AudioFileHelper.h"

namespace zelvic {

namespace {

// The order the fields are set in.
constexpr TQFDProperty kOrder[] = {
    pTitle,
    pArtist,
    pSoftwareSettings,
    pAlbum,
    pRecordingDate,
    pGenre,
    pCurrentTrack,
    pBPM,
    pCurrentCD,
    pCatalogNumber,
    pISRC,
    pRating,
    pObscure,
    pAlbumArtistSortOrder,
    pComment,
    pLyrics,
    pBandOrchestra,
    pComposer,
    pConductor,
    pCopyright,
    pEncodedBy,
    pLyricist,
    pMood,
    pPublisher,
    pOriginalArtist,
    pArtistURL,
    pAudioFileURL,
    pOriginalLyricist,
    pContentGroupDescription,
    pRadioStationURL,
    pTempo,
    pSubTitle,
    pAlbumArtist,
    pRemix,
    pFeaturedArtist,
    pReleaseType,
    pAlbumSortOrder,
    pArtistSortOrder,
    pTitleSortOrder,
    pBiography,
    pOriginalFilename,
    pPreference,
    pSituation,
    pStudio,
    pOriginalTitle,
    pLanguage,
    pPartOfSeries,
    pSubtracks,
    pReleaseDate,
    pQuality,
    pAlbumSubtitle,
    pOriginalRecordingDate,
    pAlbumID,
    pMedia,
    pCommercialURL,
    pOwner,
    pProducedNotice,
    pPublisherURL,
    pTIPL,
    pTMCL,
    pMultipleArtists,
    pCustomTagField1,
    pCustomTagField2,
    pCustomTagField3,
    pCustomTagField4,
    pCustomTagField5,
    pInitialKey,
    pPUID,
};

} // namespace

void ConvertModelToWavTag(const TQFDAudioFile& model, const TQFDWavTag& destination,
                          TQFDWavTag& target, bool copyOriginalFields) {
    for (const auto& f : destination.TagList()) {
        const auto* field = dynamic_cast<const TQFDWAVCommentField*>(f.get());
        if (!field) continue;
        // With the original fields the ones to keep are there already.
        if (copyOriginalFields)
            target.AddField(field->Key(), field->Content());
        else if (field->IsCopyNeeded())
            target.AddField(field->Key(), field->Content());
    }
    for (const TQFDProperty p : kOrder) {
        const std::string_view key = Keys(tfWAV, p).Write;
        switch (p) {
        case pCurrentTrack: {
            const TQFDAudioFileTrackRecord track{model.GetCurrentTrack(), model.GetTotalTrack()};
            target.SetContentByKey("TRKN", TQFDAudioFileHelper::TrackItemToString(track));
            // A track number carried over from the old tag must not outlive
            // the model's.
            target.SetContentByKey("ITRK", track.Current > 0 ? std::to_string(track.Current) : "");
            break;
        }
        case pCurrentCD:
            target.SetContentByKey(key, TQFDAudioFileHelper::TrackItemToString(
                                            {model.GetCurrentCD(), model.GetTotalCD()}));
            break;
        case pSubtracks:
            if (copyOriginalFields) target.SetContentByKey(key, model.GetText(p));
            break;
        case pFeaturedArtist:
            target.SetContentByKey(
                key, TQFDAudioFileHelper::CompactFeaturedArtistString(model.GetFeaturedArtist()));
            break;
        default:
            switch (Property(p).Kind) {
            case TPropertyKind::Byte:
            case TPropertyKind::Enumeration:
                target.SetContentByKey(key, std::to_string(model.GetNumber(p)));
                break;
            case TPropertyKind::Date:
                target.SetContentByKey(
                    key, TQFDAudioFileHelper::GetDateTimeStringForSave(model.GetDate(p)));
                break;
            default:
                target.SetContentByKey(key, model.GetText(p));
                break;
            }
        }
    }
}

} // namespace zelvic
