#pragma once

#include "tags/AbstractPropertyGetter.h"
#include "tags/id3v2/ID3v2TagIterator.h"

#include <string>

namespace zelvic {

// The owner of the MusicBrainz recording identifier frame.
inline constexpr const char* kMusicBrainzUFIDOwner = "http://musicbrainz.org";

// Answers the common properties from the frames of one ID3v2 tag, by the ID3v2
// rows of the property table.
class TQFDAudioFileID3v2PropertyGetter : public TQFDAudioFileAbstractPropertyGetter {
  public:
    explicit TQFDAudioFileID3v2PropertyGetter(TID3v2TagIterator* iterator)
        : TQFDAudioFileAbstractPropertyGetter(iterator, tfID3v2), FID3v2Iterator(iterator) {}

    std::string GetText(TQFDProperty p) const override;
    int32_t GetNumber(TQFDProperty p) const override;

  protected:
    // Frame identifiers, "TXXX:description", "COMM:description", "UFID:owner",
    // "USLT" and "POPM" (the first frame's rating), as the iterator reads them.
    std::string KeyText(std::string_view key) const override;

  private:
    TID3v2TagIterator* FID3v2Iterator;
};

} // namespace zelvic
