// The ID3v2 model side of the audio file object: setters, model maintenance,
// remapping and replay gain.
#include "audiofile/AudioFile.h"
#include "audiofile/mp4/fields/M4ACustomField.h"
#include "audiofile/mp4/fields/M4APictureContainerAtom.h"
#include "audiofile/mp4/fields/M4ATextField.h"
#include "base/Ascii.h"
#include "tags/AudioFileHelper.h"
#include "tags/PropertyList.h"
#include "tags/TextCodec.h"
#include "tags/apev2/APE2TextField.h"
#include "tags/asf/ASFTagFields.h"
#include "tags/id3v2/ID3v2TagHelper.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/id3v2/frames/ID3v2CommentField.h"
#include "tags/id3v2/frames/ID3v2POPMField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"
#include "tags/id3v2/frames/ID3v2TextField.h"
#include "tags/vorbis/VorbisCommentField.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace zelvic {

namespace {

// Keeps the ID3v2 tag in memory as the common model of a file's metadata. Setters write into it,
// the remap and merge methods bring in values from the Vorbis, ASF, MP4, APEv2 and ID3v1 tags, and
// the replay gain methods read from the tag that suits the active file type. The source tags must
// be loaded before they are remapped. Several values can only be attached to text frames that
// exist, so that step belongs after the plain text has been remapped. Lookups go through the tag's
// iterator, whose links are refreshed after fields are added or cleared directly.
constexpr const char* kTrackGain = "REPLAYGAIN_TRACK_GAIN";
constexpr const char* kTrackPeak = "REPLAYGAIN_TRACK_PEAK";
constexpr const char* kAlbumGain = "REPLAYGAIN_ALBUM_GAIN";
constexpr const char* kAlbumPeak = "REPLAYGAIN_ALBUM_PEAK";

// Shortest text that reads back as the same double, always with ".".
std::string FormatShortest(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating NUL, so the end pointer sets the length.
    return std::string(buf, r.ptr);
}

// A decimal number with "." whatever the locale; def for anything else.
double ParseDecimal(std::string_view s, double def) {
    // from_chars accepts neither leading blanks nor a plus sign, so both are taken off first. The
    // trimmed copy must outlive v, which only points into it.
    const std::string t = text::Trim(s);
    std::string_view v = t;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    double out = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    // The whole text has to be used up: "+3.5" gives 3.5, while "3.5x" and "3,5" give def.
    if (r.ec != std::errc() || r.ptr != v.data() + v.size() || v.empty()) return def;
    return out;
}

} // namespace

void TQFDAudioFile::SetText(TQFDProperty p, const std::string& v) {
    const TPropertyDef& def = Property(p);
    const TPropertyKeys& keys = Keys(tfID3v2, p);
    // The lines of a list are kept as NUL-separated values on read; a CR LF
    // would be a part of the value.
    const std::string value =
        def.Kind == TPropertyKind::Lines ? text::ReplaceAll(v, "\r\n", "") : v;
    AnyKey(keys.Write, [&](std::string_view key) {
        FID3v2Tag->SetContentByKey(key, value);
        return false;
    });
    if (def.Kind != TPropertyKind::Custom) return;
    // Another library keeps the custom fields as comments: existing ones follow.
    AnyKey(keys.Read, [&](std::string_view key) {
        // The prefix "COMM:" is five characters long and the rest is the description. A comment
        // that is not there is not created.
        if (key.starts_with("COMM:"))
            if (auto* c = FID3v2Tag->Iterator()->FindCOMMFrame(key.substr(5))) c->SetContent(value);
        return false;
    });
}

void TQFDAudioFile::SetNumber(TQFDProperty p, int32_t v) {
    const std::string_view key = Keys(tfID3v2, p).Write;
    switch (p) {
    case pRating:
        // Only the low byte is kept: 255 stays 255, 256 becomes 0 and -1 becomes 255.
        FID3v2Tag->SetRating(v & 0xFF);
        return;
    case pQuality:
        // The remainder keeps the sign, so 130 becomes 2 but -1 is passed on as -1.
        FID3v2Tag->SetContentByKey(key, std::string(TID3v2TagHelper::QualityText(v % 128)));
        return;
    default:
        break;
    }
    if (Property(p).Kind == TPropertyKind::Track) {
        // Number and total share one frame, so the property only decides which half is replaced.
        SetTrackPart(key, IsCurrentPart(p), v);
    } else if (key.starts_with("TXXX:")) {
        // Obscure and the release type: 0 removes the frame.
        FID3v2Tag->SetTXXXInteger(std::string(key.substr(5)), v);
    } else if (!key.empty()) {
        // A flag of its own text frame (the compilation): 0 removes it.
        FID3v2Tag->SetContentByKey(key, v > 0 ? std::to_string(v) : std::string());
    }
}

void TQFDAudioFile::SetDate(TQFDProperty p, const TQFDAudioFileDateRecord& v) {
    FID3v2Tag->SetContentByKey(Keys(tfID3v2, p).Write,
                               TQFDAudioFileHelper::GetDateTimeStringForSave(v));
}

void TQFDAudioFile::SetiTunesTSO2(const std::string& v) {
    FID3v2Tag->SetTextFrame("TSO2", v);
}

// Changes one half of a "number/total" frame and keeps the other by splitting the present text,
// replacing the half and joining it again. Setting the current number of "3/12" to 5 gives "5/12".
void TQFDAudioFile::SetTrackPart(std::string_view key, bool current, int32_t value) {
    if (auto* frame = FID3v2Tag->FindTextFrame(key)) {
        TQFDAudioFileTrackRecord track = TQFDAudioFileHelper::SplitTrackIntoParts(frame->Content());
        (current ? track.Current : track.Total) = value;
        frame->SetContent(TQFDAudioFileHelper::TrackItemToString(track));
        return;
    }
    // A new frame holds the current number alone; a total alone keeps its
    // place behind the slash, or it would read as the current number.
    TQFDAudioFileTrackRecord track;
    (current ? track.Current : track.Total) = value;
    FID3v2Tag->SetTextFrame(std::string(key), TQFDAudioFileHelper::TrackItemToString(track));
}

// --- model maintenance ---

void TQFDAudioFile::AddTXXXItemToID3v2List(const std::string& description,
                                           const std::string& value) {
    FID3v2Tag->SetTXXX(description, value);
}
void TQFDAudioFile::AddTXXXItemToID3v2List(const std::string& description, int32_t value) {
    FID3v2Tag->SetTXXXInteger(description, value);
}
void TQFDAudioFile::AddUFIDItemToID3v2List(const std::string& owner, const std::string& value) {
    FID3v2Tag->SetUFID(owner, value);
}
void TQFDAudioFile::AddCOMMItemToID3v2List(const std::string& description,
                                           const std::string& value) {
    FID3v2Tag->SetCOMM(description, value);
}

// Finds the picture with this type and description, or adds an empty one. The tag owns the result,
// so the reference must not be used after the pictures are cleared. A found picture still has its
// old MIME type and data, which callers are expected to overwrite.
TQFDID3v2AttachedPictureField&
TQFDAudioFile::APICOfTypeAndDescription(uint8_t type, const std::string& description) {
    TID3v2TagIterator* it = FID3v2Tag->Iterator();
    const int index = it->FindAPICIndexByTypeAndDescription(type, description);
    TQFDID3v2AttachedPictureField* picture = index >= 0 ? it->APIC(index) : nullptr;
    if (!picture) {
        auto added = std::make_unique<TQFDID3v2AttachedPictureField>();
        // The raw pointer is taken before the move, which leaves the unique_ptr empty.
        picture = added.get();
        FID3v2Tag->AddTagItem(std::move(added));
        it->UpdateFieldLinks();
    }
    picture->SetPictureType(type);
    picture->SetDescription(description);
    return *picture;
}

void TQFDAudioFile::AddAPICItemToID3v2List(uint8_t type, const std::string& description,
                                           const std::string& fileName) {
    APICOfTypeAndDescription(type, description).LoadPictureFromFile(fileName);
}

void TQFDAudioFile::AddAPICItemToID3v2List(uint8_t type, const std::string& description,
                                           const TQFDID3v2AttachedPictureField& source) {
    TQFDID3v2AttachedPictureField& picture = APICOfTypeAndDescription(type, description);
    // The source's own type and description give way to the ones asked for.
    picture.AssignFromAPIC(source);
    picture.SetPictureType(type);
    picture.SetDescription(description);
}

// DeleteZelvicComment runs whatever nativeOnly says, and the links are refreshed once after both
// removals.
void TQFDAudioFile::ClearComments(bool nativeOnly) {
    FID3v2Tag->ClearComments(nativeOnly);
    FID3v2Tag->DeleteZelvicComment();
    FID3v2Tag->Iterator()->UpdateFieldLinks();
}
void TQFDAudioFile::ClearPictures() {
    FID3v2Tag->ClearPictures();
    FID3v2Tag->Iterator()->UpdateFieldLinks();
}
void TQFDAudioFile::ClearTXXX() {
    FID3v2Tag->ClearTXXX();
    FID3v2Tag->Iterator()->UpdateFieldLinks();
}
void TQFDAudioFile::ClearPRIV() {
    FID3v2Tag->ClearPRIV();
    FID3v2Tag->Iterator()->UpdateFieldLinks();
}
void TQFDAudioFile::ClearPCNT() {
    FID3v2Tag->ClearPCNT();
    FID3v2Tag->Iterator()->UpdateFieldLinks();
    // An empty value sets no count. The call is made for the first step of UpdatePCNT, which fills
    // a missing ID3v2 tag from ID3v1.
    UpdatePCNT({});
}

void TQFDAudioFile::UpdatePCNT(const std::string& value) {
    // This comes before the test for an empty value, so the ID3v1 contents are copied even when no
    // count follows.
    if (!FID3v2Tag->Exists()) CopyID3v1ToID3v2(true);
    if (value.empty()) return;
    // Text that is not a count adds one play.
    int parsed = 0;
    // "12" sets the count to 12, while "abc" and "-3" both pass -1, the request for one more play.
    FID3v2Tag->SetPCNT(text::TryStrToInt(value, parsed) && parsed >= 0 ? parsed : -1);
}

void TQFDAudioFile::ClearID3v1Comment() {
    FID3v1Tag->SetContentByKey("Comment", "");
}
void TQFDAudioFile::ClearID3v1Track() {
    FID3v1Tag->SetContentByKeyAsInteger("Track", 0);
}
void TQFDAudioFile::SetHasID3v2() {
    FID3v2Tag->SetExists(true);
}
void TQFDAudioFile::ConvertITunesTags() {
    FID3v2Tag->ConvertITunesTags();
}

bool TQFDAudioFile::HasMultipleComments() const {
    // One native comment is enough for true.
    return FID3v2Tag->Iterator()->NumberOfNativeComments() > 0;
}
bool TQFDAudioFile::HasPictures() const {
    return FID3v2Tag->Iterator()->APICCount() > 0 || FVorbisTag->HasPictures() ||
           FM4ATag->Iterator()->APICCount() > 0 || FASFTag->Iterator()->APICCount() > 0;
}

void TQFDAudioFile::ClearWavTag() {
    FWAVTag->Clear();
}
void TQFDAudioFile::ClearWAVIntegerTags() {
    FWAVTag->ClearIntegerTags();
}

// The pictures go straight from the MP4 tag into the model, with the MIME type
// their data type names; no image file is written on the way.
void TQFDAudioFile::RemapM4APicturesToID3v2() {
    const TM4ATagIterator& pictures = *FM4ATag->Iterator();
    // The number in the description keeps the pictures apart: the first becomes type 3, "Attached
    // picture 1", the second type 0, "Attached picture 2". A second run finds the same frames
    // again and refills them instead of adding more.
    for (int i = 0; i < pictures.APICCount(); ++i) {
        const TQFDM4APicture& p = pictures.APIC(i);
        // The items have no types; every tagger puts the front cover first.
        TQFDID3v2AttachedPictureField& frame =
            APICOfTypeAndDescription(i == 0 ? 3 : 0, "Attached picture " + std::to_string(i + 1));
        frame.SetMIMEType(p.MIMEType());
        frame.SetData(p.Data);
    }
}

// Copies the ID3v1 values into the model, from the given tag or, when tag is null, from this
// object's own. Without overwrite only gaps are filled. Blank text and negative numbers count as
// no value and replace nothing, even with overwrite.
void TQFDAudioFile::CopyID3v1ToID3v2(bool overwrite, const TQFDID3v1Tag* tag) {
    const TQFDID3v1Tag& source = tag ? *tag : *FID3v1Tag;
    const TQFDAudioFileAbstractPropertyGetter& model = *FID3v2Tag->PropertyGetter();
    for (const TFormatKey& row : kID3v1Keys) {
        // Year and track are not text properties and are handled as numbers below.
        if (Property(row.Id).Kind != TPropertyKind::Text) continue;
        const std::string value = text::Trim(source.GetContentByKey(row.Read));
        if (value.empty()) continue;
        if (overwrite || model.GetText(row.Id).empty()) SetText(row.Id, value);
    }
    const int32_t year = source.GetContentByKeyAsInteger("Year");
    if (year >= 0 && (overwrite || model.GetDate(pReleaseDate).Year <= 0)) {
        // Starts from the present release date so that only the year changes: 1999-05-12 with an
        // ID3v1 year of 2001 becomes 2001-05-12.
        TQFDAudioFileDateRecord date = GetReleaseDate();
        date.Year = year;
        SetReleaseDate(date);
    }
    const int32_t track = source.GetContentByKeyAsInteger("Track");
    if (track >= 0 && (overwrite || model.GetNumber(pCurrentTrack) <= 0)) SetCurrentTrack(track);
}

// Runs each property through its getter and back through the matching setter. Empty and negative
// results are passed on too, so this can blank a value in the model; MergeTagContentsIntoID3v2 is
// the variant that only fills gaps.
void TQFDAudioFile::RemapTagContentsToID3v2() {
    for (const TQFDProperty p : kRemapOrder) {
        switch (Property(p).Kind) {
        case TPropertyKind::Track:
        case TPropertyKind::Byte:
        case TPropertyKind::Enumeration:
            SetNumber(p, GetNumber(p));
            break;
        case TPropertyKind::Date:
            SetDate(p, GetDate(p));
            break;
        default:
            SetText(p, GetText(p));
            break;
        }
    }
}

// Fills what the model lacks and leaves its other values alone. Each case tests the model first
// and then the incoming value, so an empty source never reaches a setter.
void TQFDAudioFile::MergeTagContentsIntoID3v2() {
    const TQFDAudioFileAbstractPropertyGetter& model = *FID3v2Tag->PropertyGetter();
    for (const TQFDProperty p : kRemapOrder) {
        switch (Property(p).Kind) {
        case TPropertyKind::Track:
            // For track parts only a negative number is missing, so a stored 0 stays. For bytes
            // and enumerations below, 0 counts as missing and gives way to a positive value.
            if (model.GetNumber(p) < 0)
                if (const int32_t v = GetNumber(p); v >= 0) SetNumber(p, v);
            break;
        case TPropertyKind::Byte:
        case TPropertyKind::Enumeration:
            if (model.GetNumber(p) <= 0)
                if (const int32_t v = GetNumber(p); v > 0) SetNumber(p, v);
            break;
        case TPropertyKind::Date:
            if (TQFDAudioFileHelper::GetDateIsEmpty(model.GetDate(p)))
                if (const auto v = GetDate(p); !TQFDAudioFileHelper::GetDateIsEmpty(v))
                    SetDate(p, v);
            break;
        default:
            if (model.GetText(p).empty())
                if (std::string v = GetText(p); !v.empty()) SetText(p, v);
            break;
        }
    }
    // Runs after the loop, because a recording date merged there takes precedence over the ID3v1
    // year.
    if (!FID3v1Tag->Exists() || !TQFDAudioFileHelper::GetDateIsEmpty(GetRecordingDate())) return;
    if (const auto year = FID3v1Tag->PropertyGetter()->GetDate(pReleaseDate);
        !TQFDAudioFileHelper::GetDateIsEmpty(year))
        SetRecordingDate(year);
}

namespace {

// The values of the first text item of that key in an MP4 tag.
std::vector<std::string> M4AValues(const TM4ATag& tag, std::string_view key) {
    // An item with the right key that is not a text field is passed over, and the search goes on.
    // No match gives an empty list.
    for (const auto& f : tag.Iterator()->SourceList())
        if (text::SameText(f->Key(), key))
            if (const auto* t = dynamic_cast<const TQFDM4ATextField*>(f.get())) return t->Values();
    return {};
}

} // namespace

// Replaces the joined text of a frame by the separate values of the source tag. It creates no
// frames, so the text must have been remapped before. A frame is left alone when the source has
// fewer than two values or when its content differs from what the getter returns, as after an
// edit.
void TQFDAudioFile::RemapSeveralValuesToID3v2() {
    const std::optional<TTagFormat> native = NativeTag();
    // The tag whose fields keep several values apart: Vorbis comments, ASF
    // and MP4 as native tags, else an APEv2 tag.
    TTagFormat format = tfAPEv2;
    // An empty optional equals none of these, so a file without a native tag goes on to the APEv2
    // test. Any other native tag ends the method, even if an APEv2 tag is there too.
    if (native == tfVorbis || native == tfASF || native == tfM4A)
        format = *native;
    else if (native || !FAPEv2Tag->Exists())
        return;
    for (const TPropertyDef& def : kProperties) {
        if (def.Kind != TPropertyKind::Text) continue;
        const std::string_view key = Keys(tfID3v2, def.Id).Write;
        // Only plain four-letter text frames qualify. The length test rules out longer keys such
        // as those starting with "TXXX:".
        if (key.size() != 4 || key[0] != 'T' || key == "TXXX") continue;
        TQFDID3v2TextField* frame = FID3v2Tag->FindTextFrame(key);
        if (!frame) continue;
        std::vector<std::string> values;
        AnyKey(Keys(format, def.Id).Read, [&](std::string_view k) {
            switch (format) {
            case tfVorbis:
                if (const auto* f = FVorbisTag->FindField(k)) values = f->Values();
                break;
            case tfASF:
                values = FASFTag->Iterator()->TextValues(k);
                break;
            case tfM4A:
                values = M4AValues(*FM4ATag, k);
                break;
            default:
                if (const auto* f = FAPEv2Tag->FindTextItem(k)) values = f->Values();
                break;
            }
            // True ends the search, so the first key with values wins and a later one cannot
            // overwrite them.
            return !values.empty();
        });
        // Only where the frame holds what those values make.
        if (values.size() > 1 && frame->Content() == GetText(def.Id)) frame->SetValues(values);
    }
}

void TQFDAudioFile::RemapVorbisCommentsToID3v2() {
    RemapUserFieldsToID3v2(tfVorbis);
}

// Carries fields that no format has a property for into TXXX frames. Each case picks the fields of
// its format that hold text and hands name and value to add, which does the filtering. Formats
// without a case add nothing.
void TQFDAudioFile::RemapUserFieldsToID3v2(TTagFormat format) {
    const auto add = [&](const std::string& name, const std::string& value) {
        // A name another format has a property for is that property, not a
        // field of the user's own (FFmpeg adds "date" beside WM/Year).
        if (name.empty() || value.empty() || FID3v2Tag->Iterator()->FindTXXXFrame(name)) return;
        // The name is tested against the keys of all the formats, not just the one being read,
        // since a tag may hold a field named in another format's way.
        for (int f = 0; f < tfTagFormatCount; ++f)
            if (IsKnownFieldKey(static_cast<TTagFormat>(f), name)) return;
        FID3v2Tag->SetTXXX(name, value);
    };
    switch (format) {
    case tfVorbis:
        for (const TQFDVorbisCommentField* f : FVorbisTag->Fields())
            if (f->Exists()) add(f->Key(), f->Content());
        break;
    case tfAPEv2:
        // The list mixes field classes. The cast picks out the text fields, and those marked
        // binary are skipped because their content is no text.
        for (const auto& f : FAPEv2Tag->Iterator()->SourceList())
            if (const auto* t = dynamic_cast<const TQFDAPE2TextField*>(f.get());
                t && !t->IsBinary())
                add(t->Key(), t->Content());
        break;
    case tfM4A:
        for (const auto& f : FM4ATag->Iterator()->SourceList())
            if (const auto* c = dynamic_cast<const TQFDM4ACustomField*>(f.get()))
                add(c->Name(), c->Content());
        break;
    case tfASF:
        for (const auto& f : FASFTag->Iterator()->SourceList())
            if (const auto* t = dynamic_cast<const TQFDASFTextField*>(f.get()))
                add(t->Key(), t->Content());
        break;
    default:
        break;
    }
    FID3v2Tag->Iterator()->UpdateFieldLinks();
}

void TQFDAudioFile::RemapVorbisPicturesToID3v2() {
    // Straight from memory: the picture keeps its own MIME type, and no image
    // files are left behind in the temporary folder.
    TID3v2TagIterator* it = FID3v2Tag->Iterator();
    const TVorbisCommentTagIterator* pictures = FVorbisTag->Iterator();
    for (int i = 0; i < pictures->APICCount(); ++i) {
        const TFLACPicture* p = pictures->APIC(i);
        if (!p->Exists()) continue;
        // The Vorbis picture type can be wider than the single byte of the ID3v2 frame. A type of
        // 300 becomes 0 here, where a bare cast would make it 44.
        const auto type = static_cast<uint8_t>(p->PictureType() <= 255 ? p->PictureType() : 0);
        // A picture with the same type and description is reused and gets new data, so repeating
        // the remap adds no duplicates.
        const int index = it->FindAPICIndexByTypeAndDescription(type, p->Description());
        TQFDID3v2AttachedPictureField* apic = index >= 0 ? it->APIC(index) : nullptr;
        if (!apic) {
            auto added = std::make_unique<TQFDID3v2AttachedPictureField>();
            apic = added.get();
            FID3v2Tag->AddTagItem(std::move(added));
            it->UpdateFieldLinks();
        }
        apic->SetPictureType(type);
        apic->SetDescription(p->Description());
        apic->SetMIMEType(p->MIMEType());
        apic->SetData(p->Data());
    }
}

void TQFDAudioFile::RemapVorbisRatingsToID3v2() {
    const TVorbisCommentTagIterator* ratings = FVorbisTag->Iterator();
    for (int i = 0; i < ratings->RatingCount(); ++i) {
        const TVorbisRating& r = ratings->Rating(i);
        // Ratings without an address share the name "Default", so only the first of them can get a
        // frame.
        const std::string email = r.EMail.empty() ? "Default" : r.EMail;
        if (FID3v2Tag->Iterator()->FindPOPMFrame(email)) continue;
        // Clamped before the cast, which would otherwise wrap: 300 becomes 255 instead of 44, and
        // -5 becomes 0 instead of 251.
        FID3v2Tag->AddTagItem(std::make_unique<TQFDID3v2POPMField>(
            email, static_cast<uint8_t>(std::clamp(r.Rating, 0, 255))));
        // Refreshed inside the loop, so that the lookup for the next rating sees the frame just
        // added.
        FID3v2Tag->Iterator()->UpdateFieldLinks();
    }
}

// --- replay gain ---

bool TQFDAudioFile::HasID3v2TXXX(const char* name) const {
    return FID3v2Tag->Exists() && FID3v2Tag->Iterator()->FindTXXXFrame(name) != nullptr;
}

// Picks the one source for a replay gain value. For Ogg, FLAC, WMA and MP4 the native tag decides
// alone, even when it has nothing. Other types use a TXXX frame that is not empty, then the APEv2
// tag. An empty result means that no value was found.
std::string TQFDAudioFile::ReplayGainText(const char* name) const {
    if (FActiveFileType == aftOGG || FActiveFileType == aftFLAC)
        return FVorbisTag->GetContentByKey(name);
    // The other native tags keep the values under the lower-case names.
    if (FActiveFileType == aftWMA) return FASFTag->GetContentByKey(name);
    if (FActiveFileType == aftM4A) {
        const auto* item = FM4ATag->CustomItem(text::LowerAscii(name));
        return item ? item->Content() : std::string();
    }
    if (FID3v2Tag->Exists())
        if (const auto* t = FID3v2Tag->Iterator()->FindTXXXFrame(name); t && !t->Content().empty())
            return t->Content();
    if (FAPEv2Tag->Exists()) return FAPEv2Tag->GetContentByKey(name);
    return {};
}

// Returns 0 when there is no text, 1.0 when the text is not a usable number, and the number
// otherwise. As a gain, "-6.50 dB" gives -6.5, while "abc" and "250 dB" both give 1.0. Peaks are
// not held to the limit of 100.
double TQFDAudioFile::ReplayGainValue(const char* name, bool gain) const {
    std::string value = ReplayGainText(name);
    if (value.empty()) return 0;
    if (gain) value = text::ReplaceAll(value, " dB", "");
    const double v = ParseDecimal(value, 1.0);
    // "nan", "inf" and gains beyond 100 dB either way are no gain anyone wrote
    // on purpose: they read as text that is not a number does.
    if (!std::isfinite(v) || (gain && std::fabs(v) > 100)) return 1.0;
    return v;
}

double TQFDAudioFile::ReplayTrackGain() const {
    return ReplayGainValue(kTrackGain, true);
}
double TQFDAudioFile::ReplayAlbumGain() const {
    return ReplayGainValue(kAlbumGain, true);
}
bool TQFDAudioFile::HasReplayTrackGain() const {
    // Tests the text and not the number, since a stored gain of "0.00 dB" also reads as 0.
    return !ReplayGainText(kTrackGain).empty();
}
bool TQFDAudioFile::HasReplayAlbumGain() const {
    return !ReplayGainText(kAlbumGain).empty();
}
double TQFDAudioFile::ReplayTrackPeak() const {
    return ReplayGainValue(kTrackPeak, false);
}
double TQFDAudioFile::ReplayAlbumPeak() const {
    return ReplayGainValue(kAlbumPeak, false);
}
bool TQFDAudioFile::ID3v2TrackGain() const {
    return HasID3v2TXXX(kTrackGain);
}
bool TQFDAudioFile::ID3v2AlbumGain() const {
    return HasID3v2TXXX(kAlbumGain);
}
bool TQFDAudioFile::ID3v2TrackPeak() const {
    return HasID3v2TXXX(kTrackPeak);
}
bool TQFDAudioFile::ID3v2AlbumPeak() const {
    return HasID3v2TXXX(kAlbumPeak);
}

// Copies the texts unchanged, unit included, under the upper-case names and over existing frames.
// ConvertReplayGainToID3v2 instead writes parsed numbers under lower-case names and skips frames
// that exist.
void TQFDAudioFile::MapReplayGain() {
    for (const char* name : {kAlbumGain, kAlbumPeak, kTrackGain, kTrackPeak}) {
        const std::string value = ReplayGainText(name);
        if (!value.empty()) FID3v2Tag->SetTXXX(name, value);
    }
}

std::string TQFDAudioFile::ITunNORMText(double gain) {
    // Turns the gain in dB into a power ratio. A gain of -6 gives about 3.981, so a is 3981 (F8D)
    // and b is 9953 (26E1); a gain of 0 gives 1000 and 2500.
    const double v = std::pow(10.0, -gain / 10.0);
    // Clamped before the conversion: a double beyond the integer's range (or
    // NaN) has no integer value.
    auto clamp = [](double x) -> uint32_t {
        // Written as a negation so that NaN, which fails every comparison, ends up here as well.
        // At -20 dB the first value would be 100000 and is held at 65534.
        if (!(x < 65534.5)) return 65534;
        if (!(x > 0)) return 0;
        return static_cast<uint32_t>(RoundHalfEven(x));
    };
    const uint32_t a = clamp(1000 * v), b = clamp(2500 * v);
    char buf[128];
    // Only the first four numbers depend on the gain. Ten groups of a blank and eight digits take
    // 90 characters, which fit the buffer with the closing NUL.
    std::snprintf(buf, sizeof buf, " %08X %08X %08X %08X %s %s %s %s %s %s", a, a, b, b, "00024CA8",
                  "00024CA8", "00007FFF", "00007FFF", "00024CA8", "00024CA8");
    return buf;
}

// Numbers are formatted with "." directly, so no process-wide separator changes.
bool TQFDAudioFile::ConvertReplayGainToID3v2(bool writeNORM) {
    struct Item {
        const char* Name;
        double Value;
        bool Gain;
    };
    // All four values are read before the loop writes anything, because ReplayGainText may take
    // them from the same TXXX frames.
    const Item items[] = {{kTrackGain, ReplayTrackGain(), true},
                          {kTrackPeak, ReplayTrackPeak(), false},
                          {kAlbumGain, ReplayAlbumGain(), true},
                          {kAlbumPeak, ReplayAlbumPeak(), false}};
    bool written = false;
    for (const Item& item : items) {
        // A value of 0 stands for a missing one. A frame already in the model is kept and does not
        // count as written.
        if (item.Value == 0 || FID3v2Tag->Iterator()->FindTXXXFrame(item.Name)) continue;
        // The text is built from the number, so the unit is gone: "-6.50 dB" is stored as "-6.5".
        FID3v2Tag->SetTXXX(text::LowerAscii(item.Name), FormatShortest(item.Value));
        written = true;
        if (!writeNORM || !item.Gain) continue;
        // This compares pointers, which works because the table above is filled with the same
        // constants. The album gain comes after the track gain, so its iTunNORM text is set last,
        // unless a comment named after the album gain exists.
        if (item.Name == kAlbumGain && FID3v2Tag->Iterator()->FindCOMMFrame(kAlbumGain)) continue;
        FID3v2Tag->SetCOMM("iTunNORM", ITunNORMText(item.Value));
    }
    return written;
}

} // namespace zelvic
