/*
 * Turns a Vorbis comment into a list of fields and pictures, and back into bytes. The loaders
 * differ in where the bytes come from, then share LoadFromBody, which checks the vendor and the
 * count before ParseFields builds the fields. FTagList owns fields and pictures, while the
 * iterator keeps links into it, so code that changes the list has to refresh or invalidate the
 * iterator. FLAC pictures come from blocks of their own and are loaded after the comment, because
 * loading a comment clears the list. Ogg pictures are base64 fields, converted after loading and
 * again when saving.
 */
#include "tags/vorbis/VorbisCommentTag.h"

#include "base/Log.h"
#include "tags/AudioFileHelper.h"
#include "tags/TextCodec.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tags/ogg/OggPage.h"
#include "tags/vorbis/Base64.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace zelvic {

namespace {

struct TRename {
    std::string_view From, To;
};

// Names older versions of the program wrote, and what they are now. One rename
// per field: the second CONTENCTGROUPDESCRIPTION row only applies to a field
// read under that name.
constexpr TRename kLegacyNames[] = {
    {"Q9_BAND_ORCH", "ENSEMBLE"},
    {"Q9_ISRC", "ISRC"},
    {"Q9_ORIGINAL_TITLE", "ORIGINALTITLE"},
    {"Q9_ORIGINAL_ARTIST", "ORIGINALARTIST"},
    {"Q9_LANGUAGE", "LANGUAGE"},
    {"Q9_TSO", "TITLESORTORDER"},
    {"Q9_ARSO", "ARTISTSORT"},
    {"Q9_ASO", "ALBUMSORTORDER"},
    {"Q9_ALBUM_ARTIST_SORT_ORDER", "ALBUMARTISTSORT"},
    {"Q9_ORIGINAL_FILENAME", "ORIGINALFILENAME"},
    {"Q9_CONTENTGROUPDESCRIPTION", "CONTENCTGROUPDESCRIPTION"},
    {"CONTENCTGROUPDESCRIPTION", "CONTENTGROUPDESCRIPTION"},
    {"Q9_COMMERCIAL_URL", "COMMERCIALURL"},
    {"Q9_ORIGINAL_DATE", "ORIGYEAR"},
    {"Q9_MOOD", "MOOD"},
    {"Q9_ORIGINAL_LYRICIST", "ORIGINALLYRICIST"},
    {"Q9_PRODUCEDNOTICE", "PRODUCEDNOTICE"},
    {"Q9_TMCL", "MUSICIANCREDITS"},
    {"Q9_TIPL", "INVOLVEDPEOPLES"},
    {"Q9_BIO", "BIOGRAPHY"},
    {"Q9_FILEOWNER", "FILEOWNER"},
    {"Q9_RELEASE_YEAR", "RELEASEYEAR"},
    {"Q9_TEMPO", "TEMPO"},
    {"Q9_PREFERENCE", "PREFERENCE"},
    {"Q9_SITUATION", "SITUATION"},
    {"Q9_PUBLISHERURL", "PUBLISHERURL"},
    {"Q9_CATALOG_NUMBER", "LABELNO"},
    {"Q9_MEDIA", "SOURCEMEDIA"},
    {"Q9_ENCODEDBY", "ENCODED-BY"},
    {"Q9_SOFTWARE_SETTINGS", "ENCODING"},
    {"Q9_COMP", "COMPOSER"},
    {"Q9_LYRICIST", "LYRICIST"},
    {"Q9_SUBTITLE", "PART"},
    {"Q9_CONDUCTOR", "CONDUCTOR"},
    {"Q9_CD", "DISCNUMBER"},
    {"Q9_BPM", "BPM"},
    {"Q9_ALBUM_SUBTITLE", "ALBUMSUBTITLE"},
    {"Q9_ARTIST_URL", "AUTHORURL"},
    {"Q9_AUDIO_FILE_URL", "AUDIOFILEURL"},
    {"Q9_RADIOSTATIONURL", "RADIOSTATIONURL"},
    {"Q9_LYRICS", "LYRICS"},
};

// The comparison is exact, so the key must be upper-case already. The prefix test spares most keys
// the walk through the table; a new row whose old name starts differently would never be reached
// without extending it.
void RenameLegacyKey(std::string& key) {
    if (!key.starts_with("Q9_") && !key.starts_with("CONTENCT")) return;
    for (const TRename& r : kLegacyNames)
        if (key == r.From) {
            key = r.To;
            return;
        }
}

// Field text as UTF-8: valid sequences as they are, any other byte as the
// Latin-1 character it would be.
std::string FieldText(std::string_view bytes) {
    // Eight bytes at a time: most fields are ASCII through and through.
    size_t i = 0;
    // A byte outside ASCII has its top bit set, and the mask tests that bit in eight bytes at
    // once. A text of 11 bytes takes one such step and three single ones. As soon as a bit is
    // found, the whole text is sanitized from its start, not from i.
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080u) return text::SanitizeUtf8(bytes);
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return text::SanitizeUtf8(bytes);
    return std::string(bytes);
}

// The five-star rating a byte-scale rating makes; 0 below one star.
int32_t StarsFromRating(int32_t rating) {
    // The default rounding of nearbyint sends halves to the even neighbour.
    const double stars = std::nearbyint(static_cast<double>(rating) / 51.0);
    // A star is 51 steps of the byte scale, as 255 / 5 = 51. So 25 gives 0.49 and no star, 26
    // gives 0.51 and one star, and 255 gives five.
    return stars < 1 ? 0 : static_cast<int32_t>(stars);
}

} // namespace

// The base class members own the iterator and the getter; FVorbisIterator and FVorbisGetter are
// plain pointers to the same objects under their own types. The iterator must exist first, since
// the getter is built on it.
TQFDAudioFileVorbisCommentTag::TQFDAudioFileVorbisCommentTag() {
    FName = "VorbisComment";
    VendorName = kFLACVendor;
    auto iterator = std::make_unique<TVorbisCommentTagIterator>(FTagList);
    FVorbisIterator = iterator.get();
    FTagIterator = std::move(iterator);
    auto getter = std::make_unique<TQFDAudioFileVorbisCommentPropertyGetter>(FVorbisIterator);
    FVorbisGetter = getter.get();
    FPropertyGetter = std::move(getter);
}

// Reads up to the end of the stream, as the length of the comment is not known here; parsing stops
// after the counted entries. FIsFLAC stays as it was, unlike in the two other loaders.
void TQFDAudioFileVorbisCommentTag::LoadFromStream(TQFDStream& stream, const std::string& fileName,
                                                   int64_t offset, TSeekOrigin origin) {
    const int64_t start = stream.Seek(offset, origin);
    FOffsetInStream = start;
    // A start behind the end would give a negative size, which the cast below would turn into a
    // huge one.
    const int64_t size = std::max<int64_t>(0, stream.GetSize() - start);
    const std::string bytes = stream.ReadBytes(static_cast<uint64_t>(size));
    ByteReader body(bytes);
    LoadFromBody(body, fileName);
}

void TQFDAudioFileVorbisCommentTag::LoadFromBlock(TQFDStream& stream, const std::string& fileName,
                                                  int64_t offset, uint32_t length) {
    FOffsetInStream = offset;
    FIsFLAC = true;
    const int64_t size = stream.GetSize();
    std::string bytes;
    if (offset >= 0 && offset <= size) {
        stream.Seek(offset, TSeekOrigin::soBeginning);
        // The length is cut to what the stream holds: with 1000 bytes, offset 900 and length 300,
        // only 100 are read. An offset outside the stream reads nothing, and LoadFromBody gets an
        // empty body.
        bytes = stream.ReadBytes(static_cast<uint64_t>(std::min<int64_t>(length, size - offset)));
    }
    ByteReader body(bytes);
    LoadFromBody(body, fileName);
}

// The first seven bytes are skipped without a look, so the caller has to check them. They are
// skipped on the same reader that parses the body, so EndPosition counts from the start of the
// packet, while offset is kept as the place of the packet itself.
void TQFDAudioFileVorbisCommentTag::LoadFromPacket(std::string_view packet,
                                                   const std::string& fileName, int64_t offset) {
    FOffsetInStream = offset;
    FIsFLAC = false;
    ByteReader body(packet);
    // The packet type and "vorbis" go in front of the body.
    body.Skip(7);
    LoadFromBody(body, fileName);
    TakeOggPictures();
}

// Base64 that decodes and parses as a picture body becomes a TFLACPicture behind the fields; the
// values that fail either step go back into the field. The field pointer stays valid while
// pictures are appended, because the list holds pointers and growing it does not move the field.
void TQFDAudioFileVorbisCommentTag::TakeOggPictures() {
    TQFDVorbisCommentField* field = FindField(kOggPictureKey);
    if (!field) return;
    std::vector<std::string> others;
    std::string bytes;
    for (const std::string& value : field->Values()) {
        auto picture = std::make_unique<TFLACPicture>();
        bool taken = Base64Decode(value, bytes);
        if (taken) {
            ByteReader body(bytes);
            taken = picture->ParseBody(body);
        }
        if (taken)
            FTagList.push_back(std::move(picture));
        else
            others.push_back(value);
    }
    // What is not a picture stays the text it was.
    field->SetValues(std::move(others));
    // A field left without values is removed, so that it is not listed beside the pictures made
    // from it. From here on field may dangle, and the links of the iterator are rebuilt
    // afterwards.
    if (!field->Exists())
        std::erase_if(FTagList, [field](const auto& f) { return f.get() == field; });
    FVorbisIterator->UpdateFieldLinks();
}

// Resets the state before reading, so a damaged comment leaves an empty tag with IsErrorFile set
// and not the fields of the previous load. Only a damaged vendor or count is an error; damaged
// entries merely set LostFields.
void TQFDAudioFileVorbisCommentTag::LoadFromBody(ByteReader& body, const std::string& fileName) {
    FTagList.clear();
    FVorbisIterator->ClearAll();
    IsErrorFile = false;
    LostFields = false;
    CommentCount = 0;
    VendorName.clear();
    EndPosition = 0;

    const uint32_t vendorLength = body.U32LE();
    if (body.Failed() || !body.CanRead(vendorLength)) {
        IsErrorFile = true;
        LogWarning("\"" + fileName + "\": the Vorbis comment ends inside its vendor string");
        return;
    }
    const std::string_view vendor = body.Bytes(vendorLength);
    const uint32_t count = body.U32LE();
    if (vendor.find('\0') != std::string_view::npos || count > kMaxComments) {
        IsErrorFile = true;
        LogWarning("\"" + fileName + "\": the Vorbis comment is damaged (" +
                   (count > kMaxComments ? std::to_string(count) + " fields"
                                         : std::string("a NUL in its vendor")) +
                   ")");
        return;
    }
    VendorName = FieldText(vendor);
    CommentCount = count;
    // Set already here, so that it is right for a comment without fields; ParseFields moves it on.
    EndPosition = static_cast<int64_t>(body.Position());
    ParseFields(body, count);
}

// Builds one field per name, in the order in which the names first appear; a repeated name adds
// its value to the field it already has.
void TQFDAudioFileVorbisCommentTag::ParseFields(ByteReader& body, uint32_t count) {
    // Keys are upper-case from here on: the index finds the field to add to.
    std::unordered_map<std::string, TQFDVorbisCommentField*> byKey;
    // The count may promise more entries than the body holds, so the end of the data stops the
    // loop as well.
    for (uint32_t i = 0; i < count && !body.AtEnd(); ++i) {
        const uint32_t length = body.U32LE();
        // A length past the end reads as an empty field; the next length is
        // read where this one ended.
        if (length > 0x7FFFFFFF || !body.CanRead(length)) {
            // Only the four length bytes are consumed: if the length says 500 and 20 bytes are
            // left, the next length is read from those 20. EndPosition stays behind the last entry
            // read whole.
            LostFields = true;
            continue;
        }
        const std::string_view raw = body.Bytes(length);
        // Moved for dropped entries too, as they are part of the old fields and not of what
        // follows them.
        EndPosition = static_cast<int64_t>(body.Position());
        // Only the first "=" separates, so a value may contain more of them. The name is trimmed
        // and the value is not: " Title = x" gives TITLE with the value " x".
        const size_t eq = raw.find('=');
        if (eq == std::string_view::npos) continue; // no name: dropped
        std::string key = text::UpperAscii(text::Trim(raw.substr(0, eq)));
        if (key.empty()) continue;
        // Renamed before the lookup, so that an old and a new name meet in one field: Q9_LYRICS
        // and LYRICS in one comment become two values of LYRICS.
        RenameLegacyKey(key);
        std::string value = FieldText(raw.substr(eq + 1));
        if (key == "Q9_RATING") {
            // Values from 1 to 5 are taken as stars and brought to the larger scale; other values,
            // such as 128, stay as they are.
            const int stars = text::StrToIntDef(value, 0);
            if (stars >= 1 && stars <= 5)
                value = std::to_string(TQFDAudioFileHelper::UpsizeSmallRating(stars));
        }
        if (auto it = byKey.find(key); it != byKey.end()) {
            it->second->AddValue(std::move(value));
            it->second->TagLength = length;
            continue;
        }
        // The key is copied here because the index still needs it below. A field whose value is
        // empty is created all the same, but without values, so it is not written back.
        TQFDVorbisCommentField* field = AppendField(key, {});
        field->AddValue(std::move(value));
        field->TagLength = length;
        byKey.emplace(std::move(key), field);
    }
    ConvertAfterLoad();
}

// The artist list of repeated ARTIST fields is answered by the getter: a field
// made up here would be listed, and written back, as if the file had it.
void TQFDAudioFileVorbisCommentTag::ConvertAfterLoad() {
    FVorbisIterator->UpdateFieldLinks();
}

// The list keeps ownership and the returned pointer is only borrowed. The iterator is just
// invalidated here; callers that need its links at once call UpdateFieldLinks afterwards.
TQFDVorbisCommentField* TQFDAudioFileVorbisCommentTag::AppendField(std::string key,
                                                                   std::string value) {
    auto field = std::make_unique<TQFDVorbisCommentField>(std::move(key), std::move(value));
    TQFDVorbisCommentField* raw = field.get();
    FVorbisIterator->Invalidate();
    // Pictures stay behind the fields, as their blocks follow the comment.
    if (FTagList.empty() || !dynamic_cast<const TFLACPicture*>(FTagList.back().get())) {
        FTagList.push_back(std::move(field));
        return raw;
    }
    // Looking at the last element was enough to know that there are pictures, since they stand
    // together at the end. The new field goes in front of the first one.
    const auto firstPicture = std::find_if(FTagList.begin(), FTagList.end(), [](const auto& f) {
        return dynamic_cast<const TFLACPicture*>(f.get()) != nullptr;
    });
    FTagList.insert(firstPicture, std::move(field));
    return raw;
}

// Writes the body, for Ogg with packet type and "vorbis" in front. It adds neither a FLAC block
// header nor anything behind the last entry; a caller that replaces an Ogg packet has to append
// the old tail itself.
void TQFDAudioFileVorbisCommentTag::SaveToStream(TQFDStream& stream) {
    if (!FIsFLAC) stream.Write(std::string_view("\x03vorbis", 7));
    stream.WriteU32LE(static_cast<uint32_t>(VendorName.size()));
    stream.Write(VendorName);
    // Counts values, not fields, because a field writes one entry per value: an ARTIST field with
    // two values adds 2, an emptied field 0.
    uint32_t entries = 0;
    for (const TQFDVorbisCommentField* f : Fields())
        entries += static_cast<uint32_t>(f->Values().size());
    // An Ogg comment carries its pictures as fields.
    std::vector<TQFDVorbisCommentField> pictures;
    // Encoded before the count is written, since the count has to include them.
    if (!FIsFLAC) pictures = OggPictureFields();
    for (const TQFDVorbisCommentField& f : pictures)
        entries += static_cast<uint32_t>(f.Values().size());
    stream.WriteU32LE(entries);
    for (TQFDVorbisCommentField* f : Fields())
        f->SaveToStream(stream);
    for (TQFDVorbisCommentField& f : pictures)
        f.SaveToStream(stream);
}

// Puts the pictures with data into a single field with one base64 value per picture. Without such
// pictures the result is empty, so nothing is added to the count.
std::vector<TQFDVorbisCommentField> TQFDAudioFileVorbisCommentTag::OggPictureFields() const {
    std::vector<std::string> values;
    for (int i = 0; i < FVorbisIterator->APICCount(); ++i)
        if (const TFLACPicture* p = FVorbisIterator->APIC(i); p->Exists())
            values.push_back(Base64Encode(p->Body()));
    if (values.empty()) return {};
    std::vector<TQFDVorbisCommentField> fields;
    fields.emplace_back(kOggPictureKey, std::string());
    fields.back().SetValues(std::move(values));
    return fields;
}

// The 8 bytes are the vendor length and the entry count, 32 bits each. The seven bytes in front of
// an Ogg comment are not included. For Ogg the pictures are encoded on each call just to be
// measured, so the result is worth keeping when it is needed twice.
int64_t TQFDAudioFileVorbisCommentTag::GetSize() const {
    int64_t size = 8 + static_cast<int64_t>(VendorName.size());
    for (const TQFDVorbisCommentField* f : Fields())
        size += f->GetFrameSize();
    if (!FIsFLAC)
        for (const TQFDVorbisCommentField& f : OggPictureFields())
            size += f.GetFrameSize();
    return size;
}

// The pointers are borrowed from FTagList and become invalid when their fields are removed.
// Pictures are left out.
std::vector<TQFDVorbisCommentField*> TQFDAudioFileVorbisCommentTag::Fields() const {
    std::vector<TQFDVorbisCommentField*> fields;
    fields.reserve(FTagList.size());
    for (const auto& f : FTagList)
        if (auto* field = dynamic_cast<TQFDVorbisCommentField*>(f.get())) fields.push_back(field);
    return fields;
}

// Searches from the back, so the last field wins if a name is there twice.
TQFDVorbisCommentField* TQFDAudioFileVorbisCommentTag::FindField(std::string_view key) const {
    for (auto it = FTagList.rbegin(); it != FTagList.rend(); ++it)
        if (text::SameText((*it)->Key(), key))
            if (auto* field = dynamic_cast<TQFDVorbisCommentField*>(it->get())) return field;
    return nullptr;
}

std::string TQFDAudioFileVorbisCommentTag::GetContentByKey(std::string_view key) const {
    const TQFDVorbisCommentField* f = FindField(key);
    return f ? f->Content() : std::string();
}

// A field that is missing or not a number gives -1, the same as a stored "-1".
int32_t TQFDAudioFileVorbisCommentTag::GetContentByKeyAsInteger(std::string_view key) const {
    return text::StrToIntDef(text::Trim(GetContentByKey(key)), -1);
}

// A tag that holds only emptied fields counts as empty; the vendor is not looked at.
bool TQFDAudioFileVorbisCommentTag::GetIsEmpty() const {
    return std::none_of(FTagList.begin(), FTagList.end(),
                        [](const auto& f) { return f->Exists(); });
}

// An empty value does not remove the field: it stays in the list without values and is skipped
// when written.
void TQFDAudioFileVorbisCommentTag::SetContentByKey(std::string_view key,
                                                    const std::string& value) {
    const int index = IndexOfKey(key);
    auto* field =
        index < 0
            ? nullptr
            : dynamic_cast<TQFDVorbisCommentField*>(FTagList[static_cast<size_t>(index)].get());
    if (field)
        field->SetValue(value);
    else
        AppendField(std::string(key), value);
    // A rating is mirrored into RATING as stars: 204 / 51 gives "4", and a rating below one star
    // empties it. The inner call ends there, since its key is not Q9_RATING.
    if (text::SameText(key, "Q9_RATING")) {
        const int32_t stars = StarsFromRating(text::StrToIntDef(text::Trim(value), 0));
        SetContentByKey("RATING", stars < 1 ? std::string() : std::to_string(stars));
        FVorbisIterator->UpdateFieldLinks();
    }
}

void TQFDAudioFileVorbisCommentTag::SetValuesByKey(std::string_view key,
                                                   std::vector<std::string> values) {
    if (TQFDVorbisCommentField* field = FindField(key))
        field->SetValues(std::move(values));
    else
        AppendField(std::string(key), {})->SetValues(std::move(values));
    // Only the links are refreshed here; unlike SetContentByKey, this leaves RATING as it is.
    if (text::SameText(key, "Q9_RATING")) FVorbisIterator->UpdateFieldLinks();
}

// Empties fields and pictures but keeps the objects in the list, so pointers to them stay valid.
// ClearAll deletes them instead.
void TQFDAudioFileVorbisCommentTag::Clear() {
    for (const auto& f : FTagList)
        f->Clear();
    FVorbisIterator->UpdateFieldLinks();
}

// VendorName and EndPosition keep their values; LoadFromBody resets those itself.
void TQFDAudioFileVorbisCommentTag::ClearAll() {
    FTagList.clear();
    FVorbisIterator->ClearAll();
    CommentCount = 0;
    IsErrorFile = false;
    LostFields = false;
}

void TQFDAudioFileVorbisCommentTag::ClearVorbisTag(bool /*preserveReplayGain*/) {
    // Replay gain belongs to the audio, not to the tag: it stays either way.
    for (size_t i = FTagList.size(); i-- > 0;) {
        // Walks backwards, so that erasing an element does not shift those still to be visited.
        // Pictures fail the cast and stay, as do fields with names the program does not know.
        const auto* field = dynamic_cast<const TQFDVorbisCommentField*>(FTagList[i].get());
        if (field && field->GetKnowField() && !field->GetIsReplayGainField())
            FTagList.erase(FTagList.begin() + static_cast<std::ptrdiff_t>(i));
    }
    FVorbisIterator->UpdateFieldLinks();
}

// Replaces the vendor too, so a vendor to be kept has to be set after this call.
void TQFDAudioFileVorbisCommentTag::SetIsFLAC(bool isFLAC) {
    FIsFLAC = isFLAC;
    VendorName = isFLAC ? kFLACVendor : kOggVendor;
}

bool TQFDAudioFileVorbisCommentTag::ContainsOggSegments() const {
    return std::any_of(FTagList.begin(), FTagList.end(), [](const auto& f) {
        const auto* field = dynamic_cast<const TQFDVorbisCommentField*>(f.get());
        return field && field->ContainsOggS();
    });
}

// Appends to the list, so it has to run after the comment is loaded. A damaged block is logged and
// skipped, and the remaining ones are still read.
void TQFDAudioFileVorbisCommentTag::LoadPictures(TQFDStream& stream,
                                                 const std::vector<TFLACBlockPosition>& blocks) {
    for (const TFLACBlockPosition& block : blocks) {
        auto picture = std::make_unique<TFLACPicture>();
        if (!picture->LoadFromStream(stream, block.Offset, block.Length)) {
            LogWarning("A FLAC picture block at offset " + std::to_string(block.Offset) +
                       " is damaged and is not read");
            continue;
        }
        FTagList.push_back(std::move(picture));
    }
    FVorbisIterator->UpdateFieldLinks();
}

// Takes ownership. Appending at the end keeps the pictures together behind the fields, which
// AppendField relies on.
void TQFDAudioFileVorbisCommentTag::AddPicture(std::unique_ptr<TFLACPicture> picture) {
    FTagList.push_back(std::move(picture));
    FVorbisIterator->UpdateFieldLinks();
}

void TQFDAudioFileVorbisCommentTag::AddPictureFromAPIC(const TQFDID3v2AttachedPictureField& apic) {
    auto picture = std::make_unique<TFLACPicture>();
    picture->AssignFromAPIC(apic);
    AddPicture(std::move(picture));
}

void TQFDAudioFileVorbisCommentTag::SavePicturesToStream(TQFDStream& stream) {
    // A picture without data is skipped, as it would make a block without an image.
    for (int i = 0; i < FVorbisIterator->APICCount(); ++i)
        if (TFLACPicture* p = FVorbisIterator->APIC(i); p->Exists()) p->SaveToStream(stream);
}

void TQFDAudioFileVorbisCommentTag::LoadVorbisTagsFromOggFile(const std::string& fileName) {
    // Cleared before the file is opened, so that an exception leaves no fields of an earlier file
    // behind.
    ClearAll();
    TQFDFileStream file(fileName, TQFDFileStream::TMode::fmOpenRead);
    int64_t start = 0;
    TQFDAudioFileID3v2TagClass id3v2;
    if (!id3v2.ID3v2TagExists(file, start)) start = 0;
    TOggHeaderPackets headers;
    // The packet must be complete and carry the seven bytes checked here, because LoadFromPacket
    // skips them unread.
    if (!ReadOggHeaderPackets(file, start, 2, headers) || !headers.Complete[1] ||
        !headers.Packets[1].starts_with(std::string_view("\x03vorbis", 7))) {
        throw EQFDAudioFile("Cannot open " + fileName + ": no Vorbis comment header");
    }
    LoadFromPacket(headers.Packets[1], fileName, headers.PacketStart[1]);
}

} // namespace zelvic
