/*
 * Answers property queries for an ASF tag from the text and value fields its iterator keeps by
 * name. GetText, GetNumber and GetDate each treat a few properties themselves, because those join
 * several values, accept text or a number, or fall back from one name to another; the rest goes to
 * the base class. Texts and KeyText see string attributes, Value sees a leading number, and
 * TextOrValue takes whichever kind comes first.
 */
#include "tags/asf/WMAPropertyGetter.h"

#include "tags/AbstractTagIterator.h"
#include "tags/AudioFileHelper.h"
#include "tags/ClassHelper.h"
#include "tags/TextCodec.h"
#include "tags/asf/ASFTagFields.h"
#include "tags/asf/WMATagIterator.h"

namespace zelvic {

namespace {

// Puts the separator between values only: {"A", "B"} with " & " gives "A & B", and an empty list
// gives "".
std::string Join(const std::vector<std::string>& values, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += separator;
        out += values[i];
    }
    return out;
}

// The getter is made by the ASF tag over its own iterator.
const TWMATagIterator& Named(const TAbstractTagIterator* iterator) {
    return static_cast<const TWMATagIterator&>(*iterator);
}

} // namespace

std::vector<std::string> TQFDAudioFileWMAPropertyGetter::Texts(std::string_view key) const {
    return Named(FIterator).TextValues(key);
}

// A list found by name has at least one entry, so front() is valid. A first entry that is text
// gives -1 even if a number follows it.
int64_t TQFDAudioFileWMAPropertyGetter::Value(std::string_view key) const {
    const auto* fields = Named(FIterator).NamedFields(key);
    return fields && fields->front().Value ? fields->front().Value->Content() : -1;
}

// A number 0 becomes "" with zeroIsEmpty and "0" without it. When Text is null the entry holds a
// Value, which is why it is read unchecked.
std::string TQFDAudioFileWMAPropertyGetter::TextOrValue(std::string_view key,
                                                        bool zeroIsEmpty) const {
    const auto* fields = Named(FIterator).NamedFields(key);
    if (!fields) return {};
    const auto& first = fields->front();
    if (first.Text) return first.Text->Content();
    if (!zeroIsEmpty || first.Value->Content() > 0) return std::to_string(first.Value->Content());
    return {};
}

std::string TQFDAudioFileWMAPropertyGetter::KeyText(std::string_view key) const {
    return Join(Texts(key), ",");
}

std::string TQFDAudioFileWMAPropertyGetter::GetText(TQFDProperty p) const {
    switch (p) {
    case pArtist:
        return Join(Texts("Author"), " & ");
    // Stored keys win. Otherwise two or more authors are put between bars, so A and B give
    // "|A|&|B|"; a single author leaves the result empty.
    case pMultipleArtists: {
        std::string value = ReadKeys(p);
        if (const auto authors = Texts("Author"); value.empty() && authors.size() >= 2)
            value = "|" + Join(authors, "|&|") + "|";
        return value;
    }
    // Tried in order: WM/BeatsPerMinute as text, the same name as a number of at least 1, MM/BPM,
    // then WM/BPM.
    case pBPM: {
        std::string bpm = TQFDAudioFileHelper::GetBPMString(KeyText("WM/BeatsPerMinute"));
        if (bpm.empty()) {
            if (const int64_t v = Value("WM/BeatsPerMinute"); v >= 1)
                bpm = std::to_string(v);
            else if (bpm = KeyText("MM/BPM"); bpm.empty())
                bpm = KeyText("WM/BPM");
        }
        // Drops the fraction: "128.5" gives "128". Without a point, find returns npos and the
        // whole text stays.
        return bpm.substr(0, bpm.find('.'));
    }
    default:
        return TQFDAudioFileAbstractPropertyGetter::GetText(p);
    }
}

int32_t TQFDAudioFileWMAPropertyGetter::GetNumber(TQFDProperty p) const {
    if (Property(p).Kind == TPropertyKind::Track) {
        // The track and disc numbers may be stored as text or as a number.
        const auto pair =
            TQFDAudioFileHelper::SplitTrackIntoParts(TextOrValue(Keys(tfASF, p).Read, false));
        return IsCurrentPart(p) ? pair.Current : pair.Total;
    }
    if (p == pCompilation) {
        // A flag, or the text of one.
        const std::string v = TextOrValue(Keys(tfASF, p).Read, true);
        // A number 1 arrives as "1" and counts as set; 0 arrives as "" and any other number or
        // text gives 0.
        return v == "1" || text::SameText(v, "true") ? 1 : 0;
    }
    if (p == pRating) {
        // Text that is no number counts as 0, so it falls through to the shared user rating just
        // as a missing one does.
        if (const int32_t rating = text::StrToIntDef(KeyText("Q9/Rating"), 0); rating >= 1)
            return rating;
        return TQFDClassHelper::RatingFromScale(TextOrValue("WM/SharedUserRating", true),
                                                TRatingScale::SharedUser);
    }
    return TQFDAudioFileAbstractPropertyGetter::GetNumber(p);
}

TQFDAudioFileDateRecord TQFDAudioFileWMAPropertyGetter::GetDate(TQFDProperty p) const {
    if (p != pReleaseDate) return TQFDAudioFileAbstractPropertyGetter::GetDate(p);
    std::string date = KeyText("Q9/ReleaseYear");
    // A year stored as the number 0 counts as no date.
    if (date.empty()) date = TextOrValue("WM/Year", true);
    return TQFDAudioFileHelper::GetDateItem(date);
}

} // namespace zelvic
