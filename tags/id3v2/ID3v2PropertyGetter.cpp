#include "tags/id3v2/ID3v2PropertyGetter.h"

#include "tags/id3v2/ID3v2TagHelper.h"
#include "tags/id3v2/frames/ID3v2TextField.h"

namespace zelvic {

std::string TQFDAudioFileID3v2PropertyGetter::KeyText(std::string_view key) const {
    return FID3v2Iterator->ContentByKey(key);
}

std::string TQFDAudioFileID3v2PropertyGetter::GetText(TQFDProperty p) const {
    if (p == pGenre) return TID3v2TagHelper::TranslateGenre(ReadKeys(p));
    if (p == pMedia) return TID3v2TagHelper::TranslateMedia(ReadKeys(p));
    std::string value = TQFDAudioFileAbstractPropertyGetter::GetText(p);
    if (p != pMultipleArtists || !value.empty()) return value;
    // Several values of TPE1 make the artist list, packed as the program keeps it.
    const auto* artist =
        dynamic_cast<const TQFDID3v2TextField*>(FID3v2Iterator->GetIteratorItemByKey("TPE1"));
    if (!artist || artist->Values().size() < 2) return value;
    for (const std::string& a : artist->Values())
        value += (value.empty() ? "|" : ",|") + a + "|";
    return value;
}

int32_t TQFDAudioFileID3v2PropertyGetter::GetNumber(TQFDProperty p) const {
    // The quality is kept as the words of another library.
    if (p == pQuality) return TID3v2TagHelper::QualityFromText(ReadKeys(p));
    return TQFDAudioFileAbstractPropertyGetter::GetNumber(p);
}

} // namespace zelvic
