#pragma once

#include "tags/AbstractPropertyGetter.h"
#include "tags/id3v2/ID3v2TagIterator.h"

#include <initializer_list>
#include <string>

namespace zelvic {

// The owner of the MusicBrainz recording identifier frame.
inline constexpr const char* kMusicBrainzUFIDOwner = "http://musicbrainz.org";

// Answers the common properties from the frames of one ID3v2 tag.
class TQFDAudioFileID3v2PropertyGetter : public TQFDAudioFileAbstractPropertyGetter {
  public:
    explicit TQFDAudioFileID3v2PropertyGetter(TID3v2TagIterator* iterator)
        : TQFDAudioFileAbstractPropertyGetter(iterator), FID3v2Iterator(iterator) {}

    std::string GetArtist() const override;
    std::string GetTitle() const override;
    std::string GetISRC() const override;
    std::string GetAlbum() const override;
    std::string GetComment() const override;
    std::string GetGenre() const override;
    std::string GetLyrics() const override;
    std::string GetFeaturedArtist() const override;
    std::string GetSubtitle() const override;
    std::string GetAlbumArtist() const override;
    std::string GetRemix() const override;
    std::string GetArtistSortOrder() const override;
    std::string GetAlbumSortOrder() const override;
    std::string GetTitleSortOrder() const override;
    std::string GetBandOrchestra() const override;
    std::string GetBiography() const override;
    std::string GetBPM() const override;
    std::string GetComposer() const override;
    std::string GetConductor() const override;
    std::string GetCopyright() const override;
    std::string GetEncodedBy() const override;
    std::string GetLyricist() const override;
    std::string GetMood() const override;
    std::string GetOriginalFilename() const override;
    std::string GetPreference() const override;
    std::string GetPublisher() const override;
    std::string GetSituation() const override;
    std::string GetStudio() const override;
    std::string GetTempo() const override;
    std::string GetOriginalTitle() const override;
    std::string GetOriginalArtist() const override;
    std::string GetArtistURL() const override;
    std::string GetAudioFileURL() const override;
    std::string GetOriginalLyricist() const override;
    std::string GetLanguage() const override;
    std::string GetPartOfSeries() const override;
    std::string GetSubtracks() const override;
    int32_t GetCurrentTrack() const override;
    int32_t GetTotalTrack() const override;
    int32_t GetCurrentCD() const override;
    int32_t GetTotalCD() const override;
    int32_t GetRating() const override;
    int32_t GetObscure() const override;
    TReleaseType GetReleaseType() const override;
    TTrackQuality GetQuality() const override;
    std::string GetAlbumSubtitle() const override;
    std::string GetAlbumID() const override;
    std::string GetMedia() const override;
    std::string GetSoftwareSettings() const override;
    std::string GetAlbumArtistSortOrder() const override;
    std::string GetCustomTagField1() const override;
    std::string GetCustomTagField2() const override;
    std::string GetCustomTagField3() const override;
    std::string GetCustomTagField4() const override;
    std::string GetCustomTagField5() const override;
    std::string GetInitialKey() const override;
    std::string GetContentGroupDescription() const override;
    std::string GetCommercialURL() const override;
    std::string GetRadioStationURL() const override;
    std::string GetPublisherURL() const override;
    std::string GetTIPL() const override;
    std::string GetTMCL() const override;
    std::string GetOwner() const override;
    std::string GetProducedNotice() const override;
    std::string GetCatalogNumber() const override;
    std::string GetMultipleArtists() const override;
    TQFDAudioFileDateRecord GetOriginalRecordingDate() const override;
    TQFDAudioFileDateRecord GetRecordingDate() const override;
    TQFDAudioFileDateRecord GetTaggingTime() const override;
    TQFDAudioFileDateRecord GetReleaseDate() const override;
    std::string GetPUID() const override;
    std::string GetMusicBrainzArtistID() const override;
    std::string GetMusicBrainzAlbumID() const override;
    std::string GetMusicBrainzRecordingID() const override;
    std::string GetAcoustIDFingerprint() const override;
    std::string GetAcoustID() const override;
    std::string GetAccurateRipId() const override;

    // The lookups the getters are made of.
    // Content of the first text frame with the key (ignoring case).
    std::string Text(std::string_view key) const;
    // Address of the first URL frame with the key (ignoring case).
    std::string URL(std::string_view key) const;
    std::string UserText(std::string_view description) const;
    std::string CommentText(std::string_view description) const;
    static std::string FirstOf(std::initializer_list<std::string> candidates);

  private:
    TID3v2TagIterator* FID3v2Iterator;
};

} // namespace zelvic
