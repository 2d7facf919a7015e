/*
 * Reads and writes the fixed ID3v1 block that starts with "TAG". LoadFromStream checks the block,
 * creates the fields and fills them from fixed positions; Render builds the same layout back from
 * the fields, and SaveToStream writes it. Fields are found by key in FTagList, which is empty
 * until a tag is read or a setter first needs it. Within this code -1 stands for a missing year or
 * track and 255 for no known genre.
 */
#include "tags/id3v1/ID3v1Tag.h"

#include "tags/AudioFileHelper.h"
#include "tags/GenreObject.h"
#include "tags/TextCodec.h"

#include <algorithm>
#include <cstring>

namespace zelvic {

namespace {

constexpr size_t kTagSize = TQFDID3v1Tag::kTagSize;

// A field filled to its end has no zero; find then returns npos and all its bytes are kept.
std::string UpToZero(std::string_view bytes) {
    const size_t zero = bytes.find('\0');
    return std::string(bytes.substr(0, zero));
}

} // namespace

// A name outside the genre list keeps its text in the field but gets index 255. The block stores
// just the index, so such a name does not survive saving.
void TQFDID3v1GenreField::SetValue(const std::string& value) {
    FContent = value;
    const int index = TGenreObject::GetIndex(value);
    FGenreIndex = index < 0 ? 255 : static_cast<uint8_t>(index);
}

void TQFDID3v1GenreField::SetGenreIndex(uint8_t index) {
    FGenreIndex = index;
    FContent = TGenreObject::GetGenre(index);
}

// The iterator works on FTagList and the getter on the iterator, so they have to be made in this
// order.
TQFDID3v1Tag::TQFDID3v1Tag() {
    FName = "ID3v1";
    FTagIterator = std::make_unique<TAbstractTagIterator>(FTagList);
    FPropertyGetter =
        std::make_unique<TQFDAudioFileAbstractPropertyGetter>(FTagIterator.get(), tfID3v1);
}

// The keys here are the ones LoadFromStream, Render and the setters look up; LoadFromStream uses
// the result unchecked, so a renamed key must change in all of them.
void TQFDID3v1Tag::CreateFields() {
    FTagList.clear();
    FTagList.push_back(std::make_unique<TQFDID3v1TextField>("Title", true));
    FTagList.push_back(std::make_unique<TQFDID3v1TextField>("Artist", true));
    FTagList.push_back(std::make_unique<TQFDID3v1TextField>("Album", true));
    auto year = std::make_unique<TQFDID3v1ValueField>("Year", true);
    year->SetValue(-1);
    FTagList.push_back(std::move(year));
    FTagList.push_back(std::make_unique<TQFDID3v1TextField>("Comment", true));
    auto track = std::make_unique<TQFDID3v1ValueField>("Track", true);
    track->SetValue(-1);
    FTagList.push_back(std::move(track));
    FTagList.push_back(std::make_unique<TQFDID3v1GenreField>("Genre", true));
}

TQFDAbstractTagField* TQFDID3v1Tag::Field(std::string_view key) const {
    return ItemByKey(key);
}

std::string TQFDID3v1Tag::GetVersion() const {
    return std::to_string(MajVersion()) + "." + std::to_string(FMinVersion);
}

void TQFDID3v1Tag::LoadFromStream(TQFDStream& stream, const std::string&, int64_t offset,
                                  TSeekOrigin origin) {
    // A reused object must not answer with the previous file's tag.
    FTagList.clear();
    FExists = false;
    FMinVersion = 0;
    FTagIterator->SetExists(false);
    FTagIterator->First();

    const int64_t size = stream.GetSize();
    int64_t start = offset;
    // With a size of 1000 and an offset of -128 from the end, start is 872.
    if (origin == TSeekOrigin::soEnd) start = size + offset;
    if (origin == TSeekOrigin::soCurrent) start = stream.GetPosition() + offset;
    // Rejects streams too short for a whole block. A block ending exactly at the end of the stream
    // passes: 872 + 128 is 1000.
    if (start < 0 || start + static_cast<int64_t>(kTagSize) > size) return;
    std::string block(kTagSize, '\0');
    stream.Seek(start, TSeekOrigin::soBeginning);
    // A short read or a missing marker leaves the tag as reset above: no fields and not existing.
    if (stream.Read(block.data(), kTagSize) != kTagSize || block.compare(0, 3, "TAG") != 0) return;

    const std::string_view b(block);
    FOffsetInStream = start;
    CreateFields();
    // Texts are stored as Latin-1 and held as UTF-8. The field is used without a null test, so
    // CreateFields has to run first.
    auto setText = [&](const char* key, size_t at, size_t length) {
        static_cast<TQFDAbstractTextField*>(Field(key))
            ->SetValue(text::Latin1ToUtf8(UpToZero(b.substr(at, length))));
    };
    setText("Title", 3, 30);
    setText("Artist", 33, 30);
    setText("Album", 63, 30);
    static_cast<TQFDAbstractValueField*>(Field("Year"))
        ->SetValueAsString(UpToZero(b.substr(93, 4)));
    auto* track = static_cast<TQFDAbstractValueField*>(Field("Track"));
    // Version 1.1 takes the last two comment bytes: a zero at 125 announces a track number at 126.
    // Any other byte at 125 is the 29th character of a version 1.0 comment, which runs over all 30
    // bytes.
    if (b[125] != 0) {
        FMinVersion = 0;
        setText("Comment", 97, 30);
        track->SetValue(-1);
    } else {
        FMinVersion = 1;
        setText("Comment", 97, 28);
        const auto number = static_cast<uint8_t>(b[126]);
        // A stored 255 is read as no track; 7 stays 7.
        track->SetValue(number == 255 ? -1 : number);
    }
    static_cast<TQFDID3v1GenreField*>(Field("Genre"))->SetGenreIndex(static_cast<uint8_t>(b[127]));
    FExists = true;
    FTagIterator->SetExists(true);
}

// Starts from zeros, so short texts are padded and absent fields stay blank. With no fields at
// all, the lookups give null and the result is the marker, zeros and genre 255.
std::string TQFDID3v1Tag::Render() const {
    std::string t(kTagSize, '\0');
    t.replace(0, 3, "TAG");
    auto put = [&](size_t at, const std::string& latin1, size_t max) {
        const size_t n = std::min(max, latin1.size());
        // Replaces n bytes with n bytes, so the block keeps its size and later positions stay
        // right. Longer content is cut: the year 12345 is stored as "1234".
        t.replace(at, n, latin1.substr(0, n));
    };
    auto putText = [&](const char* key, size_t at, size_t max) {
        const auto* f = dynamic_cast<const TQFDAbstractTextField*>(Field(key));
        // Converting before cutting means the limit counts Latin-1 bytes, so a cut cannot split a
        // multi-byte UTF-8 character.
        if (f && f->Exists()) put(at, text::Utf8ToLatin1(f->Content()), max);
    };
    putText("Title", 3, 30);
    putText("Artist", 33, 30);
    putText("Album", 63, 30);
    const auto* year = dynamic_cast<const TQFDAbstractValueField*>(Field("Year"));
    if (year && year->Exists()) put(93, std::to_string(year->Content()), 4);
    const auto* track = dynamic_cast<const TQFDAbstractValueField*>(Field("Track"));
    // 255 reads back as "no track", so only 1..254 fit the byte.
    if (track && track->Exists() && track->Content() < 255) {
        // Stopping at 28 bytes leaves byte 125 zero, which LoadFromStream needs to recognise the
        // track number. A track of 300 takes the other branch: it is not stored and the comment
        // may use all 30 bytes.
        putText("Comment", 97, 28);
        t[126] = static_cast<char>(track->Content());
    } else {
        putText("Comment", 97, 30);
    }
    const auto* genre = dynamic_cast<const TQFDID3v1GenreField*>(Field("Genre"));
    t[127] = static_cast<char>(genre ? genre->GenreIndex() : 255);
    return t;
}

// Writes at the stream's current position without seeking, so the caller has to place the stream
// first.
void TQFDID3v1Tag::SaveToStream(TQFDStream& stream) {
    stream.Write(Render());
}

std::string TQFDID3v1Tag::GetContentByKey(std::string_view key) const {
    const TQFDAbstractTagField* f = Field(key);
    if (const auto* t = dynamic_cast<const TQFDAbstractTextField*>(f)) return t->Content();
    if (const auto* v = dynamic_cast<const TQFDAbstractValueField*>(f))
        return std::to_string(v->Content());
    return {};
}

// Text fields and unknown keys give -1, the same number that marks a missing year or track.
int32_t TQFDID3v1Tag::GetContentByKeyAsInteger(std::string_view key) const {
    const auto* v = dynamic_cast<const TQFDAbstractValueField*>(Field(key));
    return v ? v->Content() : -1;
}

// A tag whose fields were not created yet counts as empty too, as none_of is true for an empty
// list.
bool TQFDID3v1Tag::TagIsEmpty() const {
    return std::none_of(FTagList.begin(), FTagList.end(),
                        [](const auto& f) { return f->Exists(); });
}

// Keys must match these spellings exactly to create the fields; others are ignored. Year and Track
// are value fields, so they are set through SetContentByKeyAsInteger and a text for them changes
// nothing.
void TQFDID3v1Tag::SetContentByKey(std::string_view key, const std::string& value) {
    if (!Field(key)) {
        // A tag that was not read gets its fields on first use.
        static constexpr std::string_view kTextKeys[] = {"Title", "Artist", "Album", "Comment",
                                                         "Genre"};
        if (std::find(std::begin(kTextKeys), std::end(kTextKeys), key) == std::end(kTextKeys))
            return;
        if (FTagList.empty()) CreateFields();
    }
    if (auto* t = dynamic_cast<TQFDAbstractTextField*>(Field(key))) t->SetValue(value);
}

// The key is tested before CreateFields, so an unsuitable key does not fill an empty tag with
// fields.
void TQFDID3v1Tag::SetContentByKeyAsInteger(std::string_view key, int32_t value) {
    if (key != "Year" && key != "Track") return;
    if (FTagList.empty()) CreateFields();
    if (auto* v = dynamic_cast<TQFDAbstractValueField*>(Field(key))) v->SetValue(value);
}

// Blanks the contents but keeps the field objects, so pointers to them stay valid. FExists and the
// minor version are not touched.
void TQFDID3v1Tag::Clear() {
    for (auto& f : FTagList) {
        if (auto* t = dynamic_cast<TQFDAbstractTextField*>(f.get()))
            t->SetValue("");
        else if (auto* v = dynamic_cast<TQFDAbstractValueField*>(f.get()))
            v->SetValue(-1);
    }
}

} // namespace zelvic
