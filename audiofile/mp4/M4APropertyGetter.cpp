/*
 * Looks up numbers and texts in the item list behind the iterator. GetNumber handles the
 * properties that sit in binary items or need a choice between several sources, and leaves the
 * others to the base class; KeyText adds the "----:" form to the base class's keys. Nothing is
 * cached here, so each call searches the list again.
 */
#include "audiofile/mp4/M4APropertyGetter.h"

#include "audiofile/mp4/fields/M4ABooleanField.h"
#include "audiofile/mp4/fields/M4ACustomField.h"
#include "audiofile/mp4/fields/M4AInt16Field.h"
#include "audiofile/mp4/fields/M4ATrackNumberField.h"
#include "tags/AudioFileHelper.h"
#include "tags/ClassHelper.h"
#include "tags/TextCodec.h"

namespace zelvic {

namespace {

// An item with the right key but another class is passed over and the search goes on; null means
// that no item fits both.
template <typename T> const T* Item(const TAbstractTagIterator& it, std::string_view key) {
    for (const auto& f : it.SourceList())
        if (text::SameText(f->Key(), key))
            if (const auto* t = dynamic_cast<const T*>(f.get())) return t;
    return nullptr;
}

} // namespace

std::string TQFDAudioFileM4APropertyGetter::KeyText(std::string_view key) const {
    if (key.starts_with("----:")) {
        // 5 is the length of "----:". The name must match exactly, the namespace is not looked at,
        // and the first match wins.
        const std::string_view name = key.substr(5);
        for (const auto& f : FM4AIterator->SourceList())
            if (const auto* c = dynamic_cast<const TQFDM4ACustomField*>(f.get()))
                if (c->Name() == name) return c->Content();
        return {};
    }
    return TQFDAudioFileAbstractPropertyGetter::KeyText(key);
}

int32_t TQFDAudioFileM4APropertyGetter::GetNumber(TQFDProperty p) const {
    const TAbstractTagIterator& it = *FM4AIterator;
    switch (p) {
    case pCurrentTrack:
    case pTotalTrack:
    case pCurrentCD:
    case pTotalCD: {
        // This relies on the order of the enumeration: both track properties must not come after
        // pTotalTrack, and both disc ones must.
        const auto* pair = Item<TQFDM4ATrackNumberField>(it, p <= pTotalTrack ? "trkn" : "disk");
        if (!pair) return -1;
        return IsCurrentPart(p) ? pair->Track().Current : pair->Track().Total;
    }
    case pRating: {
        if (const TM4ARating* r = FM4AIterator->FindRating("Default")) return r->Rating;
        if (FM4AIterator->RatingCount() > 0) return FM4AIterator->Rating(0).Rating;
        if (const auto* rati = Item<TQFDM4AInt16Field>(it, "rati")) {
            const int32_t v = rati->Content();
            // Only 1 to 5 is taken as a small scale; 0 or 80 is returned unchanged.
            return v >= 1 && v <= 5 ? TQFDAudioFileHelper::UpsizeSmallRating(v) : v;
        }
        // Other players keep 0..100 as text.
        return TQFDClassHelper::RatingFromScale(KeyText("rate"), TRatingScale::Percent);
    }
    case pReleaseType: {
        const auto* rtyp = Item<TQFDM4AInt16Field>(it, "rtyp");
        // A missing item, zero, a negative number and anything above rtEP all give rtUndefined.
        return rtyp && rtyp->Content() > 0 && rtyp->Content() <= rtEP ? rtyp->Content()
                                                                      : int32_t{rtUndefined};
    }
    case pCompilation: {
        const auto* cpil = Item<TQFDM4ABooleanField>(it, "cpil");
        // A missing item counts as not set and gives 0, unlike the track pairs with their -1.
        return cpil && cpil->Value() ? 1 : 0;
    }
    default:
        return TQFDAudioFileAbstractPropertyGetter::GetNumber(p);
    }
}

} // namespace zelvic
