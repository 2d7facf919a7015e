/*
 * Keeps the pictures and ratings read from a tag in two lists and looks them up by position or
 * e-mail.
 */
#include "tags/apev2/APEv2TagIterator.h"

#include "tags/TextCodec.h"

namespace zelvic {

TQFDAPE2ImageField* TAPEv2TagIterator::APIC(int index) const {
    return index >= 0 && index < APICCount() ? FPictures[static_cast<size_t>(index)] : nullptr;
}

const TAPERating* TAPEv2TagIterator::FindRating(std::string_view email) const {
    // The first match wins, so a second rating with the same e-mail is not reached.
    for (const TAPERating& r : FRatings)
        if (text::SameText(r.EMail, email)) return &r;
    return nullptr;
}

void TAPEv2TagIterator::ClearAll() {
    FPictures.clear();
    FRatings.clear();
    First();
}

} // namespace zelvic
