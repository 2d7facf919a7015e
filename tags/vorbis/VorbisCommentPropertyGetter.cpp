/*
 * Answers text and number properties by looking up fields through the iterator of the tag. GetText
 * and GetNumber handle the properties that need several fields or several values, and leave the
 * rest to the base class. The lookups run in a fixed order of names, and the first usable answer
 * wins.
 */
#include "tags/vorbis/VorbisCommentPropertyGetter.h"

#include "tags/AudioFileHelper.h"
#include "tags/ClassHelper.h"
#include "tags/TextCodec.h"
#include "tags/vorbis/VorbisCommentField.h"
#include "tags/vorbis/VorbisCommentTagIterator.h"

namespace zelvic {

namespace {

// A field read as a number: -1 when absent, 0 when it is not a number.
int32_t NumberOrAbsent(const std::string& value) {
    return value.empty() ? -1 : text::StrToIntDef(text::Trim(value), 0);
}

} // namespace

TQFDAudioFileVorbisCommentPropertyGetter::TQFDAudioFileVorbisCommentPropertyGetter(
    TVorbisCommentTagIterator* iterator)
    : TQFDAudioFileAbstractPropertyGetter(iterator, tfVorbis), FVorbisIterator(iterator) {}

// A missing field and an empty one both give "", so callers cannot tell them apart.
std::string TQFDAudioFileVorbisCommentPropertyGetter::KeyText(std::string_view key) const {
    const TQFDAbstractTagField* f = FVorbisIterator->FindByKey(key);
    return f ? f->ContentText() : std::string();
}

std::string TQFDAudioFileVorbisCommentPropertyGetter::GetText(TQFDProperty p) const {
    std::string value = TQFDAudioFileAbstractPropertyGetter::GetText(p);
    if (p != pMultipleArtists || !value.empty()) return value;
    // Several ARTIST fields make the artist list, packed as the program keeps it.
    const auto* artist =
        dynamic_cast<const TQFDVorbisCommentField*>(FVorbisIterator->FindByKey("ARTIST"));
    if (!artist || artist->Values().size() < 2) return value;
    // The first artist gets no comma in front: "A" and "B" become "|A|" and then "|A|,|B|".
    for (const std::string& a : artist->Values())
        value += (value.empty() ? "|" : ",|") + a + "|";
    return value;
}

int32_t TQFDAudioFileVorbisCommentPropertyGetter::GetNumber(TQFDProperty p) const {
    switch (p) {
    case pCurrentTrack:
    case pTotalTrack: {
        const std::string number = KeyText("TRACKNUMBER");
        const TQFDAudioFileTrackRecord pair = TQFDAudioFileHelper::SplitTrackIntoParts(number);
        // When the split finds no current number above 0, the whole text is read as one number,
        // which gives -1 for a missing field.
        if (p == pCurrentTrack) return pair.Current > 0 ? pair.Current : NumberOrAbsent(number);
        if (pair.Total > 0) return pair.Total;
        // A total of 0, or a text that is no number, ends this search with 0; the disc totals
        // below go on to the next name instead.
        for (const char* key : {"TRACKTOTAL", "TOTALTRACKS"})
            if (const int32_t total = NumberOrAbsent(KeyText(key)); total >= 0) return total;
        return pair.Total;
    }
    case pCurrentCD:
    case pTotalCD: {
        // The first of the names that gives a current disc; else the first there.
        std::string number;
        TQFDAudioFileTrackRecord pair;
        for (const char* key : {"DISCNUMBER", "DISC"}) {
            const std::string text = KeyText(key);
            const TQFDAudioFileTrackRecord parts = TQFDAudioFileHelper::SplitTrackIntoParts(text);
            // With DISCNUMBER "x" and DISC "2", the first text is taken because nothing is held
            // yet, then DISC replaces it if its split gives a current disc of 2. If neither gives
            // one, the first text that is not empty stays.
            if (number.empty() || parts.Current > 0) {
                number = text;
                pair = parts;
            }
            if (parts.Current > 0) break;
        }
        if (p == pCurrentCD) {
            if (pair.Current > 0) return pair.Current;
            // CDNUMBER is asked before the unsplit text in number is tried as a plain number.
            const int32_t cd = NumberOrAbsent(KeyText("CDNUMBER"));
            return cd >= 0 ? cd : NumberOrAbsent(number);
        }
        if (pair.Total > 0) return pair.Total;
        for (const char* key : {"DISCTOTAL", "CDCOUNT", "TOTALDISCS"})
            if (const int32_t total = NumberOrAbsent(KeyText(key)); total > 0) return total;
        return pair.Total;
    }
    case pRating:
        // Ratings held by the iterator come first, even if the first one is 0. After that, a
        // result of 0 from FMPS_RATING counts as no rating and RATING is read.
        if (FVorbisIterator->RatingCount() > 0) return FVorbisIterator->Rating(0).Rating;
        // What other players write: a fraction, or stars (a percentage for some).
        if (const uint8_t r =
                TQFDClassHelper::RatingFromScale(KeyText("FMPS_RATING"), TRatingScale::Fraction))
            return r;
        return TQFDClassHelper::RatingFromScale(KeyText("RATING"), TRatingScale::Stars);
    default:
        return TQFDAudioFileAbstractPropertyGetter::GetNumber(p);
    }
}

} // namespace zelvic
