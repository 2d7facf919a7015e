#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zelvic {

// The exception of the tag library: a missing file, or ID3v2 frames that cannot
// be decoded. Every other reader is tolerant and marks absence instead.
class EQFDAudioFile : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// -1 in any field means absent.
struct TQFDAudioFileDateRecord {
    int32_t Year = -1;
    int32_t Month = -1;
    int32_t Day = -1;
    int32_t Hours = -1;
    int32_t Minutes = -1;
    int32_t Seconds = -1;
    bool operator==(const TQFDAudioFileDateRecord&) const = default;
};

// -1 means absent.
struct TQFDAudioFileTrackRecord {
    int32_t Current = -1;
    int32_t Total = -1;
    bool operator==(const TQFDAudioFileTrackRecord&) const = default;
};

// The word joining a featured artist ("feat.") and that artist.
struct TQFDFeaturedArtistRecord {
    std::string Command;
    std::string Artist;
    bool operator==(const TQFDFeaturedArtistRecord&) const = default;
};

// Which tags a file carries.
struct TContainedTags {
    bool ID3v2 = false;
    bool ID3v1 = false;
    bool VorbisComments = false;
    bool APEv2 = false;
    bool Lyrics3v2 = false;
    bool WMA = false;
    bool M4A = false;
    bool WAV = false;
};

// Stored in tags as the ordinal in decimal.
enum TReleaseType : int32_t {
    rtUndefined = 0,
    rtMaxi,
    rtAlbum,
    rtAnthology,
    rtBootleg,
    rtSampler,
    rtSoundtrack,
    rtLivePerformance,
    rtCompilation,
    rtAudioBook,
    rtSoundEffects,
    rtVideo,
    rtDVD,
    rtDigital,
    rtEP
};

enum TTrackQuality : int32_t { tqUndefined = 0, tqPoor, tqFair, tqGood, tqVeryGood, tqExcellent };

} // namespace zelvic
