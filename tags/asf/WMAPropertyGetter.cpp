#include "tags/asf/WMAPropertyGetter.h"

#include "tags/AbstractTagIterator.h"
#include "tags/AudioFileHelper.h"
#include "tags/TextCodec.h"
#include "tags/asf/ASFTagFields.h"

namespace zelvic {

namespace {

std::string Join(const std::vector<std::string>& values, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += separator;
        out += values[i];
    }
    return out;
}

// The shared user rating of another player (0..99) on the rating scale.
int32_t SharedUserRating(int64_t value) {
    switch (value) {
    case 1:
        return 51;
    case 25:
        return 102;
    case 50:
        return 153;
    case 75:
        return 204;
    case 99:
        return 255;
    default:
        return 0;
    }
}

} // namespace

std::vector<std::string> TQFDAudioFileWMAPropertyGetter::Texts(std::string_view key) const {
    std::vector<std::string> out;
    for (const auto& field : FIterator->SourceList())
        if (const auto* t = dynamic_cast<const TQFDASFTextField*>(field.get()))
            if (text::SameText(t->Key(), key)) out.push_back(t->Content());
    return out;
}

const TQFDAbstractTagField* TQFDAudioFileWMAPropertyGetter::First(std::string_view key) const {
    for (const auto& field : FIterator->SourceList())
        if ((dynamic_cast<const TQFDASFTextField*>(field.get()) ||
             dynamic_cast<const TQFDASFValueField*>(field.get())) &&
            text::SameText(field->Key(), key))
            return field.get();
    return nullptr;
}

int64_t TQFDAudioFileWMAPropertyGetter::Value(std::string_view key) const {
    const auto* v = dynamic_cast<const TQFDASFValueField*>(First(key));
    return v ? v->Content() : -1;
}

std::string TQFDAudioFileWMAPropertyGetter::TextOrValue(std::string_view key,
                                                        bool zeroIsEmpty) const {
    const TQFDAbstractTagField* f = First(key);
    if (const auto* t = dynamic_cast<const TQFDASFTextField*>(f)) return t->Content();
    if (const auto* v = dynamic_cast<const TQFDASFValueField*>(f))
        if (!zeroIsEmpty || v->Content() > 0) return std::to_string(v->Content());
    return {};
}

std::string TQFDAudioFileWMAPropertyGetter::KeyText(std::string_view key) const {
    return Join(Texts(key), ",");
}

std::string TQFDAudioFileWMAPropertyGetter::GetText(TQFDProperty p) const {
    switch (p) {
    case pArtist:
        return Join(Texts("Author"), " & ");
    case pMultipleArtists: {
        std::string value = ReadKeys(p);
        if (const auto authors = Texts("Author"); value.empty() && authors.size() >= 2)
            value = "|" + Join(authors, "|&|") + "|";
        return value;
    }
    case pBPM: {
        std::string bpm = TQFDAudioFileHelper::GetBPMString(KeyText("WM/BeatsPerMinute"));
        if (bpm.empty()) {
            if (const int64_t v = Value("WM/BeatsPerMinute"); v >= 1)
                bpm = std::to_string(v);
            else if (bpm = KeyText("MM/BPM"); bpm.empty())
                bpm = KeyText("WM/BPM");
        }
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
    if (p == pRating) {
        if (const int32_t rating = text::StrToIntDef(KeyText("Q9/Rating"), 0); rating >= 1)
            return rating;
        return SharedUserRating(Value("WM/SharedUserRating"));
    }
    return TQFDAudioFileAbstractPropertyGetter::GetNumber(p);
}

TQFDAudioFileDateRecord TQFDAudioFileWMAPropertyGetter::GetDate(TQFDProperty p) const {
    if (p != pReleaseDate) return TQFDAudioFileAbstractPropertyGetter::GetDate(p);
    std::string date = KeyText("Q9/ReleaseYear");
    if (date.empty()) date = TextOrValue("WM/Year", true);
    return TQFDAudioFileHelper::GetDateItem(date);
}

} // namespace zelvic
