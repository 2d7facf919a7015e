/*
 * Gives property getters a default answer for each property listed here, so a derived getter
 * overrides just what its format stores. The marker for "absent" depends on the kind of value: an
 * empty string, -1, 0, an undefined enumeration member or a default date record. Derived overrides
 * can fetch their values through the two protected helpers, which look up an item by key in the
 * inherited FIterator and check its field type before reading it. The class adds no state of its
 * own and takes over the base constructors.
 */
#pragma once

#include "tags/AbstractPropertyGetter.h"
#include "tags/AbstractTagIterator.h"

#include <string>

namespace zelvic {

// A getter that knows no property: every answer is the absence marker. Tag
// formats that map only a few properties derive from it and override those.
class TQFDEmptyPropertyGetter : public TQFDAudioFileAbstractPropertyGetter {
  public:
    using TQFDAudioFileAbstractPropertyGetter::TQFDAudioFileAbstractPropertyGetter;

    // The override keyword on these getters ties them to the base class: renaming a getter there,
    // or changing its signature, stops compilation here instead of leaving a default that nobody
    // calls.
    std::string GetArtist() const override { return {}; }
    std::string GetTitle() const override { return {}; }
    std::string GetISRC() const override { return {}; }
    std::string GetAlbum() const override { return {}; }
    std::string GetComment() const override { return {}; }
    std::string GetGenre() const override { return {}; }
    std::string GetLyrics() const override { return {}; }
    // A present value is packed as command, "|", artist. The absent one is wholly empty and has no
    // bar, so code that unpacks it must cope with a missing separator.
    std::string GetFeaturedArtist() const override { return {}; }
    std::string GetSubtitle() const override { return {}; }
    std::string GetAlbumArtist() const override { return {}; }
    std::string GetRemix() const override { return {}; }
    std::string GetArtistSortOrder() const override { return {}; }
    std::string GetAlbumSortOrder() const override { return {}; }
    std::string GetTitleSortOrder() const override { return {}; }
    std::string GetBandOrchestra() const override { return {}; }
    std::string GetBiography() const override { return {}; }
    // BPM is a text property in the property table, so its absence is "" and not the -1 used for
    // track and disc numbers.
    std::string GetBPM() const override { return {}; }
    std::string GetComposer() const override { return {}; }
    std::string GetConductor() const override { return {}; }
    std::string GetCopyright() const override { return {}; }
    std::string GetEncodedBy() const override { return {}; }
    std::string GetLyricist() const override { return {}; }
    std::string GetMood() const override { return {}; }
    std::string GetOriginalFilename() const override { return {}; }
    std::string GetPreference() const override { return {}; }
    std::string GetPublisher() const override { return {}; }
    std::string GetSituation() const override { return {}; }
    std::string GetStudio() const override { return {}; }
    std::string GetTempo() const override { return {}; }
    std::string GetOriginalTitle() const override { return {}; }
    std::string GetOriginalArtist() const override { return {}; }
    std::string GetArtistURL() const override { return {}; }
    std::string GetAudioFileURL() const override { return {}; }
    std::string GetOriginalLyricist() const override { return {}; }
    std::string GetLanguage() const override { return {}; }
    std::string GetPartOfSeries() const override { return {}; }
    std::string GetSubtracks() const override { return {}; }
    // Track and disc numbers use -1, which keeps an absent number apart from a stored 0.
    int32_t GetCurrentTrack() const override { return -1; }
    int32_t GetTotalTrack() const override { return -1; }
    int32_t GetCurrentCD() const override { return -1; }
    int32_t GetTotalCD() const override { return -1; }
    // Ratings use 0 for absent, unlike the numbers above. An override built on ValueOf must
    // therefore turn its -1 into 0 first.
    int32_t GetRating() const override { return 0; }
    int32_t GetObscure() const override { return 0; }
    TReleaseType GetReleaseType() const override { return rtUndefined; }
    TTrackQuality GetQuality() const override { return tqUndefined; }
    std::string GetAlbumSubtitle() const override { return {}; }
    std::string GetAlbumID() const override { return {}; }
    std::string GetMedia() const override { return {}; }
    std::string GetSoftwareSettings() const override { return {}; }
    std::string GetAlbumArtistSortOrder() const override { return {}; }
    std::string GetCustomTagField1() const override { return {}; }
    std::string GetCustomTagField2() const override { return {}; }
    std::string GetCustomTagField3() const override { return {}; }
    std::string GetCustomTagField4() const override { return {}; }
    std::string GetCustomTagField5() const override { return {}; }
    std::string GetInitialKey() const override { return {}; }
    std::string GetContentGroupDescription() const override { return {}; }
    std::string GetCommercialURL() const override { return {}; }
    std::string GetRadioStationURL() const override { return {}; }
    std::string GetPublisherURL() const override { return {}; }
    std::string GetTIPL() const override { return {}; }
    std::string GetTMCL() const override { return {}; }
    std::string GetOwner() const override { return {}; }
    std::string GetProducedNotice() const override { return {}; }
    std::string GetCatalogNumber() const override { return {}; }
    std::string GetMultipleArtists() const override { return {}; }
    // The braces build the record from its own defaults, so the marker for an absent date is set
    // by TQFDAudioFileDateRecord and not here. The property table describes that marker as every
    // field being -1.
    TQFDAudioFileDateRecord GetOriginalRecordingDate() const override { return {}; }
    TQFDAudioFileDateRecord GetRecordingDate() const override { return {}; }
    TQFDAudioFileDateRecord GetTaggingTime() const override { return {}; }
    TQFDAudioFileDateRecord GetReleaseDate() const override { return {}; }
    std::string GetPUID() const override { return {}; }
    std::string GetMusicBrainzArtistID() const override { return {}; }
    std::string GetMusicBrainzAlbumID() const override { return {}; }
    std::string GetMusicBrainzRecordingID() const override { return {}; }
    std::string GetAcoustIDFingerprint() const override { return {}; }
    std::string GetAcoustID() const override { return {}; }
    std::string GetAccurateRipId() const override { return {}; }

  protected:
    // The text of the first text field with that key, "" when there is none.
    std::string TextOf(std::string_view key) const {
        // The cast checks the type of the one item the lookup returned. A null result stays null,
        // and an item of another kind becomes null, so both end as "" below. FIterator itself is
        // used unchecked and must be set before an override calls this.
        const auto* f =
            dynamic_cast<const TQFDAbstractTextField*>(FIterator->GetIteratorItemByKey(key));
        return f ? f->Content() : std::string();
    }
    // The number of the first value field with that key, -1 when there is none.
    int32_t ValueOf(std::string_view key) const {
        // This works as in TextOf, but for value fields: a number kept in a text field fails the
        // cast and gives -1 rather than being parsed.
        const auto* f =
            dynamic_cast<const TQFDAbstractValueField*>(FIterator->GetIteratorItemByKey(key));
        // A stored -1 cannot be told from a missing field.
        return f ? f->Content() : -1;
    }
};

} // namespace zelvic
