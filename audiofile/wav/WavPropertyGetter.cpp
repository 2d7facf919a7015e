/*
 * Reads the track number and the track total from a WAV tag's text fields and hands every other
 * property to the base class.
 */
#include "audiofile/wav/WavPropertyGetter.h"

#include "tags/AudioFileHelper.h"

namespace zelvic {

int32_t TQFDWavPropertyGetter::GetNumber(TQFDProperty p) const {
    if (p != pCurrentTrack && p != pTotalTrack)
        return TQFDAudioFileAbstractPropertyGetter::GetNumber(p);
    const bool current = IsCurrentPart(p);
    const auto part = [&](std::string_view key) {
        const TQFDAudioFileTrackRecord t = TQFDAudioFileHelper::SplitTrackIntoParts(KeyText(key));
        return current ? t.Current : t.Total;
    };
    const int32_t v = part("TRKN");
    // Falls back for each part alone: "TRKN" may give the number while "ITRK" supplies the total.
    return v > 0 ? v : part("ITRK");
}

} // namespace zelvic
