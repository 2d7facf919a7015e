#pragma once

#include "tags/TagRecords.h"

#include <cstdint>
#include <string>

namespace zelvic {

class TAbstractTagIterator;

// Answers the common property set from one tag alone. Every tag format supplies
// a descendant; the slots are in their fixed order (the constructor is slot 1).
// Text getters return "" when the tag lacks the property; track and disc
// numbers -1; rating and obscure 0 (or -1); enumerations their first value;
// dates all fields -1.
class TQFDAudioFileAbstractPropertyGetter {
  public:
    explicit TQFDAudioFileAbstractPropertyGetter(TAbstractTagIterator* iterator)
        : FIterator(iterator) {}
    virtual ~TQFDAudioFileAbstractPropertyGetter() = default;

    virtual std::string GetArtist() const = 0;
    virtual std::string GetTitle() const = 0;
    virtual std::string GetISRC() const = 0;
    virtual std::string GetAlbum() const = 0;
    virtual std::string GetComment() const = 0;
    virtual std::string GetGenre() const = 0;
    virtual std::string GetLyrics() const = 0;
    virtual std::string GetFeaturedArtist() const = 0;
    virtual std::string GetSubtitle() const = 0;
    virtual std::string GetAlbumArtist() const = 0;
    virtual std::string GetRemix() const = 0;
    virtual std::string GetArtistSortOrder() const = 0;
    virtual std::string GetAlbumSortOrder() const = 0;
    virtual std::string GetTitleSortOrder() const = 0;
    virtual std::string GetBandOrchestra() const = 0;
    virtual std::string GetBiography() const = 0;
    virtual std::string GetBPM() const = 0;
    virtual std::string GetComposer() const = 0;
    virtual std::string GetConductor() const = 0;
    virtual std::string GetCopyright() const = 0;
    virtual std::string GetEncodedBy() const = 0;
    virtual std::string GetLyricist() const = 0;
    virtual std::string GetMood() const = 0;
    virtual std::string GetOriginalFilename() const = 0;
    virtual std::string GetPreference() const = 0;
    virtual std::string GetPublisher() const = 0;
    virtual std::string GetSituation() const = 0;
    virtual std::string GetStudio() const = 0;
    virtual std::string GetTempo() const = 0;
    virtual std::string GetOriginalTitle() const = 0;
    virtual std::string GetOriginalArtist() const = 0;
    virtual std::string GetArtistURL() const = 0;
    virtual std::string GetAudioFileURL() const = 0;
    virtual std::string GetOriginalLyricist() const = 0;
    virtual std::string GetLanguage() const = 0;
    virtual std::string GetPartOfSeries() const = 0;
    virtual std::string GetSubtracks() const = 0;
    virtual int32_t GetCurrentTrack() const = 0;
    virtual int32_t GetTotalTrack() const = 0;
    virtual int32_t GetCurrentCD() const = 0;
    virtual int32_t GetTotalCD() const = 0;
    virtual int32_t GetRating() const = 0;
    virtual int32_t GetObscure() const = 0;
    virtual TReleaseType GetReleaseType() const = 0;
    virtual TTrackQuality GetQuality() const = 0;
    virtual std::string GetAlbumSubtitle() const = 0;
    virtual std::string GetAlbumID() const = 0;
    virtual std::string GetMedia() const = 0;
    virtual std::string GetSoftwareSettings() const = 0;
    virtual std::string GetAlbumArtistSortOrder() const = 0;
    virtual std::string GetCustomTagField1() const = 0;
    virtual std::string GetCustomTagField2() const = 0;
    virtual std::string GetCustomTagField3() const = 0;
    virtual std::string GetCustomTagField4() const = 0;
    virtual std::string GetCustomTagField5() const = 0;
    virtual std::string GetInitialKey() const = 0;
    virtual std::string GetContentGroupDescription() const = 0;
    virtual std::string GetCommercialURL() const = 0;
    virtual std::string GetRadioStationURL() const = 0;
    virtual std::string GetPublisherURL() const = 0;
    virtual std::string GetTIPL() const = 0;
    virtual std::string GetTMCL() const = 0;
    virtual std::string GetOwner() const = 0;
    virtual std::string GetProducedNotice() const = 0;
    virtual std::string GetCatalogNumber() const = 0;
    virtual std::string GetMultipleArtists() const = 0;
    virtual TQFDAudioFileDateRecord GetOriginalRecordingDate() const = 0;
    virtual TQFDAudioFileDateRecord GetRecordingDate() const = 0;
    virtual TQFDAudioFileDateRecord GetTaggingTime() const = 0;
    virtual TQFDAudioFileDateRecord GetReleaseDate() const = 0;
    virtual std::string GetPUID() const = 0;
    virtual std::string GetMusicBrainzArtistID() const = 0;
    virtual std::string GetMusicBrainzAlbumID() const = 0;
    virtual std::string GetMusicBrainzRecordingID() const = 0;
    virtual std::string GetAcoustIDFingerprint() const = 0;
    virtual std::string GetAcoustID() const = 0;
    virtual std::string GetAccurateRipId() const = 0;

    TAbstractTagIterator* Iterator() const { return FIterator; }

  protected:
    TAbstractTagIterator* FIterator;
};

} // namespace zelvic
