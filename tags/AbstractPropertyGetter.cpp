/*
 * Turns the stored text of one tag into typed properties. The text, number and date calls all
 * start from ReadKeys, which tries the property's read keys in table order through the virtual
 * KeyText, so a format that overrides KeyText changes all three. Conversion comes last and depends
 * on the property's kind.
 */
#include "tags/AbstractPropertyGetter.h"

#include "tags/AbstractTagIterator.h"
#include "tags/AudioFileHelper.h"
#include "tags/TextCodec.h"

namespace zelvic {

std::string TQFDAudioFileAbstractPropertyGetter::KeyText(std::string_view key) const {
    const TQFDAbstractTagField* f = FIterator->GetIteratorItemByKey(key);
    return f ? f->ContentText() : std::string();
}

std::string TQFDAudioFileAbstractPropertyGetter::ReadKeys(TQFDProperty p) const {
    std::string value;
    // The callback returns true to stop at the first key with content. If no key has any, value
    // holds the last empty result, so "" comes back.
    AnyKey(Keys(FFormat, p).Read, [&](std::string_view key) {
        value = KeyText(key);
        return !value.empty();
    });
    return value;
}

std::string TQFDAudioFileAbstractPropertyGetter::GetText(TQFDProperty p) const {
    std::string value = ReadKeys(p);
    if (Property(p).Kind == TPropertyKind::Lines)
        return TQFDAudioFileHelper::SplitNullSeparatedList(value);
    if (p == pBPM) return TQFDAudioFileHelper::GetBPMString(value);
    return value;
}

int32_t TQFDAudioFileAbstractPropertyGetter::GetNumber(TQFDProperty p) const {
    return NumberFromText(p, ReadKeys(p));
}

int32_t TQFDAudioFileAbstractPropertyGetter::NumberFromText(TQFDProperty p,
                                                            const std::string& value) const {
    switch (Property(p).Kind) {
    case TPropertyKind::Track: {
        const TQFDAudioFileTrackRecord pair = TQFDAudioFileHelper::SplitTrackIntoParts(value);
        // Both halves of a pair share one stored text: from "3/12" the current part answers 3 and
        // the total 12.
        return IsCurrentPart(p) ? pair.Current : pair.Total;
    }
    case TPropertyKind::Enumeration: {
        const int32_t v = text::StrToIntDef(value, 0);
        // The highest accepted value depends on the enumeration. A number outside the range reads
        // as 0, the same as text that is no number.
        const int32_t last = p == pReleaseType ? int32_t{rtEP} : int32_t{tqExcellent};
        return v >= 0 && v <= last ? v : 0;
    }
    default:
        return text::StrToIntDef(value, 0);
    }
}

TQFDAudioFileDateRecord TQFDAudioFileAbstractPropertyGetter::GetDate(TQFDProperty p) const {
    return TQFDAudioFileHelper::GetDateItem(ReadKeys(p));
}

} // namespace zelvic
