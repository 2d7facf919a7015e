/*
 * Keeps two side lists for an MP4 tag: pictures found in its items and ratings parsed from text.
 * The picture list points into the items, so UpdateFieldLinks must run again after items or their
 * pictures change; the ratings are copies and pile up until ClearAll.
 */
#include "audiofile/mp4/M4ATagIterator.h"

#include "audiofile/mp4/fields/M4APictureContainerAtom.h"
#include "tags/TextCodec.h"

namespace zelvic {

void TM4ATagIterator::ClearAll() {
    FRatings.clear();
    FAPICList.clear();
}

void TM4ATagIterator::UpdateFieldLinks() {
    FAPICList.clear();
    for (const auto& f : *FSourceList)
        if (const auto* covr = dynamic_cast<const TQFDM4APictureContainerAtom*>(f.get()))
            for (const TQFDM4APicture& p : covr->Pictures())
                FAPICList.push_back(&p);
}

const TM4ARating* TM4ATagIterator::FindRating(std::string_view name) const {
    // With duplicate e-mails the first one in the list wins.
    for (const TM4ARating& r : FRatings)
        if (text::SameText(r.EMail, name)) return &r;
    return nullptr;
}

void TM4ATagIterator::AddRatingsFromText(std::string_view list) {
    // "x=5;;7" gives x the rating 5, skips the empty part and stores 7 without an e-mail. A rating
    // that does not parse becomes 0.
    while (true) {
        const size_t semi = list.find(';');
        const std::string_view part = list.substr(0, semi);
        const size_t eq = part.find('=');
        if (text::Trim(part).empty()) {
            // Nothing between two separators.
        } else if (eq == std::string_view::npos)
            FRatings.push_back({"", text::StrToIntDef(text::Trim(part), 0)});
        else
            FRatings.push_back({std::string(part.substr(0, eq)),
                                text::StrToIntDef(text::Trim(part.substr(eq + 1)), 0)});
        if (semi == std::string_view::npos) break;
        list.remove_prefix(semi + 1);
    }
}

} // namespace zelvic
