/*
 * Serves lookups over the field list in FSourceList: a name index sorted on demand, the FLAC
 * pictures, and the ratings parsed out of Q9_RATING. UpdateFieldLinks rebuilds pictures and
 * ratings in one pass and marks the name index stale; FindByKey rebuilds that index at the next
 * lookup. Index and picture list hold raw pointers into the field list, so after the list changes
 * they must be refreshed before they are used again.
 */
#include "tags/vorbis/VorbisCommentTagIterator.h"

#include "tags/TextCodec.h"
#include "tags/vorbis/FLACPicture.h"
#include "tags/vorbis/VorbisCommentField.h"

#include <algorithm>

namespace zelvic {

TFLACPicture* TVorbisCommentTagIterator::APIC(int index) const {
    return index >= 0 && index < APICCount() ? FPictures[static_cast<size_t>(index)] : nullptr;
}

int TVorbisCommentTagIterator::FindAPICIndexForType(int pictureType) const {
    if (pictureType < 0) return -1;
    for (size_t i = 0; i < FPictures.size(); ++i)
        if (FPictures[i]->PictureType() == static_cast<uint32_t>(pictureType))
            return static_cast<int>(i);
    return -1;
}

void TVorbisCommentTagIterator::AddRating(std::string email, int32_t rating) {
    FRatings.push_back({std::move(email), rating});
}

const TVorbisRating* TVorbisCommentTagIterator::FindRating(const std::string& email) const {
    for (const TVorbisRating& r : FRatings)
        if (text::SameText(r.EMail, email)) return &r;
    return nullptr;
}

void TVorbisCommentTagIterator::ClearAll() {
    FPictures.clear();
    FRatings.clear();
    Invalidate();
}

namespace {

// Orders names ignoring ASCII case, without copying them.
bool NameLess(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char x = text::UpperAscii(a[i]), y = text::UpperAscii(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

} // namespace

TQFDAbstractTagField* TVorbisCommentTagIterator::FindByKey(std::string_view key) const {
    if (!FIndexValid) {
        FIndex.clear();
        for (const auto& f : *FSourceList)
            FIndex.push_back(f.get());
        // Stability matters: fields with equal names stay in list order, so the binary search
        // below lands on the first of them.
        std::stable_sort(FIndex.begin(), FIndex.end(),
                         [](const auto* a, const auto* b) { return NameLess(a->Key(), b->Key()); });
        FIndexValid = true;
    }
    const auto it =
        std::lower_bound(FIndex.begin(), FIndex.end(), key,
                         [](const auto* f, std::string_view k) { return NameLess(f->Key(), k); });
    // The search yields the first name not less than the key, which can be another name
    // altogether, hence the equality test.
    return it != FIndex.end() && text::SameText((*it)->Key(), key) ? *it : nullptr;
}

void TVorbisCommentTagIterator::UpdateFieldLinks() {
    ClearAll();
    for (const auto& f : *FSourceList) {
        if (text::SameText(f->Key(), "PICTURE")) {
            // A field that is named PICTURE but is not a picture object fails the cast and is not
            // indexed.
            if (auto* picture = dynamic_cast<TFLACPicture*>(f.get())) {
                AddAPICFrame(picture);
                continue;
            }
        }
        if (!text::SameText(f->Key(), "Q9_RATING")) continue;
        const auto* field = dynamic_cast<const TQFDVorbisCommentField*>(f.get());
        if (!field) continue;
        for (const std::string& value : field->Values()) {
            // "a@b=128; 64" gives 128 for a@b and 64 with an empty e-mail. For the last part end
            // is value.size(), so start becomes size + 1 and the loop stops; blank parts are
            // skipped.
            for (size_t start = 0; start <= value.size();) {
                size_t end = value.find(';', start);
                if (end == std::string::npos) end = value.size();
                const std::string_view part = std::string_view(value).substr(start, end - start);
                start = end + 1;
                if (text::Trim(part).empty()) continue;
                // Splitting at the last "=" keeps an e-mail that itself contains "=" whole. A
                // rating that is not a number becomes 0.
                const size_t eq = part.rfind('=');
                if (eq == std::string_view::npos)
                    AddRating({}, text::StrToIntDef(text::Trim(part), 0));
                else
                    AddRating(std::string(part.substr(0, eq)),
                              text::StrToIntDef(text::Trim(part.substr(eq + 1)), 0));
            }
        }
    }
}

} // namespace zelvic
