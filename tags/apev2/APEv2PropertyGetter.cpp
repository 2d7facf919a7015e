#include "tags/apev2/APEv2PropertyGetter.h"

#include "tags/ClassHelper.h"

namespace zelvic {

std::string TQFDAudioFileAPEv2PropertyGetter::GetText(TQFDProperty p) const {
    std::string value = TQFDAudioFileAbstractPropertyGetter::GetText(p);
    if (p == pBPM) value = value.substr(0, value.find('.'));
    return value;
}

int32_t TQFDAudioFileAPEv2PropertyGetter::GetNumber(TQFDProperty p) const {
    if (p == pRating) {
        if (const TAPERating* r = FAPEIterator->FindRating("Default")) return r->Rating;
        if (FAPEIterator->RatingCount() > 0) return FAPEIterator->Rating(0).Rating;
        return TQFDClassHelper::RatingFromScale(KeyText("Rating"), TRatingScale::Stars);
    }
    // The next key is asked while a key gives no usable number: a disc part
    // not above 0, an obscure, release type or quality of 0.
    const bool track = Property(p).Kind == TPropertyKind::Track;
    int32_t value = track ? -1 : 0;
    AnyKey(Keys(tfAPEv2, p).Read, [&](std::string_view key) {
        value = NumberFromText(p, KeyText(key));
        return track ? value > 0 : value != 0;
    });
    return value;
}

} // namespace zelvic
