/*
 * Turns the texts that KeyText fetches through the iterator into property values: genre, media and
 * quality pass through a translation in the tag helper first, and every other property is left to
 * the base class.
 */
#include "tags/id3v2/ID3v2PropertyGetter.h"

#include "tags/id3v2/ID3v2TagHelper.h"

namespace zelvic {

std::string TQFDAudioFileID3v2PropertyGetter::KeyText(std::string_view key) const {
    return FID3v2Iterator->ContentByKey(key);
}

std::string TQFDAudioFileID3v2PropertyGetter::GetText(TQFDProperty p) const {
    if (p == pGenre) return TID3v2TagHelper::TranslateGenre(ReadKeys(p));
    if (p == pMedia) return TID3v2TagHelper::TranslateMedia(ReadKeys(p));
    return TQFDAudioFileAbstractPropertyGetter::GetText(p);
}

int32_t TQFDAudioFileID3v2PropertyGetter::GetNumber(TQFDProperty p) const {
    // The quality is kept as the words of another library.
    if (p == pQuality) return TID3v2TagHelper::QualityFromText(ReadKeys(p));
    return TQFDAudioFileAbstractPropertyGetter::GetNumber(p);
}

} // namespace zelvic
