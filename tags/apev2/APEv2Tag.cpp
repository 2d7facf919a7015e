/*
 * Reads, edits and writes an APEv2 tag held as a list of fields. LoadFromStream works backwards
 * from the end of the tag: the footer gives the size, the size gives the start, then come the
 * optional header, the items and the ratings. Edits by key act on the text items of FTagList,
 * ignoring case. The iterator works on the same list and is handed plain pointers to pictures the
 * list owns, so the two must change together. Render builds the whole tag anew from the items that
 * exist.
 */
#include "tags/apev2/APEv2Tag.h"

#include "tags/AudioFileHelper.h"
#include "tags/TextCodec.h"
#include "tags/apev2/APEItem.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"

#include <limits>

namespace zelvic {

namespace {

constexpr std::string_view kPreamble = "APETAGEX";
constexpr uint32_t kFlagHasHeader = 0x80000000u;
constexpr uint32_t kFlagHasFooter = 0x40000000u;
constexpr uint32_t kFlagIsHeader = 0x20000000u;
constexpr uint32_t kFlagReadOnly = 0x1u;

// Versions are stored in thousands, so 2000 is major version 2. An unknown version gives 0 but
// does not stop loading.
int MajorOf(uint32_t version) {
    return version == 2000 ? 2 : version == 1000 ? 1 : 0;
}

// The preamble's 8 bytes, four 32-bit numbers and 8 zero bytes make 32 bytes. Header and footer
// share this layout and differ only in their flags.
std::string HeaderBlock(uint32_t size, uint32_t count, uint32_t flags) {
    std::string out(kPreamble);
    for (const uint32_t v : {uint32_t{2000}, size, count, flags})
        ape::AppendU32LE(out, v);
    out.append(8, '\0');
    return out;
}

// A key other readers accept: 2 to 255 printable ASCII characters.
bool WritableKey(std::string_view key) {
    if (key.size() < 2 || key.size() > 255) return false;
    // Bytes above 0x7F are refused whether char is signed or not: they are either negative or
    // greater than 0x7E.
    for (const char c : key)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

} // namespace

TQFDAPEv2Tag::TQFDAPEv2Tag() {
    FName = "APEv2";
    auto iterator = std::make_unique<TAPEv2TagIterator>(FTagList);
    // The typed pointer is taken before ownership moves to FTagIterator; both name the same
    // object.
    FAPEIterator = iterator.get();
    FTagIterator = std::move(iterator);
    FPropertyGetter = std::make_unique<TQFDAudioFileAPEv2PropertyGetter>(FAPEIterator);
}

std::string TQFDAPEv2Tag::GetVersion() const {
    return std::to_string(FMajVersion) + "." + std::to_string(FMinVersion);
}

void TQFDAPEv2Tag::ResetHeaderFields() {
    FMajVersion = FMinVersion = 0;
    FTagSize = FNumberOfItems = 0;
    FHasHeader = FHasFooter = FReadOnly = false;
    FValidFooter = FBadHeader = FVersionMismatch = false;
    FOffsetInStream = FEnd = FBadStart = 0;
}

void TQFDAPEv2Tag::LoadFromStream(TQFDStream& stream, const std::string&, int64_t offset,
                                  TSeekOrigin origin) {
    // Everything is reset first, so each early return below leaves an empty tag that does not
    // exist, with no values of an earlier load.
    ClearAll();
    ResetHeaderFields();

    const int64_t size = stream.GetSize();
    // This is the position just behind the footer. In a stream of 1000 bytes, offset -128 from the
    // end gives 872, and a 32-byte footer then starts at 840.
    int64_t end = offset;
    if (origin == TSeekOrigin::soEnd) end = size + offset;
    if (origin == TSeekOrigin::soCurrent) end = stream.GetPosition() + offset;
    // Without room for the footer its start would be negative, and Seek would clamp that to 0 and
    // read other bytes.
    if (end < static_cast<int64_t>(kHeaderSize) || end > size) return;

    const int64_t footerStart = end - static_cast<int64_t>(kHeaderSize);
    stream.Seek(footerStart, TSeekOrigin::soBeginning);
    const std::string footer = stream.ReadBytes(kHeaderSize);
    ByteReader f(footer);
    if (f.Bytes(kPreamble.size()) != kPreamble) return;
    // Set before the size is checked, so a footer that was found can be told from none even when
    // loading stops below.
    FValidFooter = true;
    const uint32_t footerVersion = f.U32LE();
    FMajVersion = MajorOf(footerVersion);
    FTagSize = f.U32LE();
    FNumberOfItems = f.U32LE();
    uint32_t flags = f.U32LE();
    FHasHeader = (flags & kFlagHasHeader) != 0;
    FHasFooter = (flags & kFlagHasFooter) != 0;
    FReadOnly = (flags & kFlagReadOnly) != 0;

    // The size counts the items and the footer; a size that cannot hold the
    // footer or reaches before the start of the file describes no tag here.
    const int64_t header = FHasHeader ? static_cast<int64_t>(kHeaderSize) : 0;
    if (FTagSize < kHeaderSize || static_cast<int64_t>(FTagSize) + header > end) return;
    // With an end of 872, a size of 232 (200 bytes of items and a 32-byte footer) and a header,
    // the tag starts at 608 and its items at 640.
    const int64_t start = end - static_cast<int64_t>(FTagSize) - header;

    int64_t itemsStart = start;
    if (FHasHeader) {
        stream.Seek(start, TSeekOrigin::soBeginning);
        const std::string block = stream.ReadBytes(kHeaderSize);
        ByteReader h(block);
        // The footer promises a header that is not where the size puts it. No items are read and
        // the tag does not exist, but the range the footer claimed is kept in FBadStart and FEnd.
        if (h.Bytes(kPreamble.size()) != kPreamble) {
            FBadHeader = true;
            FBadStart = start;
            FEnd = end;
            FOffsetInStream = start + static_cast<int64_t>(kHeaderSize);
            return;
        }
        // From here the header's values replace the footer's. A different version is only noted,
        // and the new FTagSize no longer affects which bytes are read, as start is already fixed.
        const uint32_t version = h.U32LE();
        FVersionMismatch = version != footerVersion;
        FMajVersion = MajorOf(version);
        FTagSize = h.U32LE();
        FNumberOfItems = h.U32LE();
        flags = h.U32LE();
        FHasHeader = (flags & kFlagHasHeader) != 0;
        FHasFooter = (flags & kFlagHasFooter) != 0;
        FReadOnly = (flags & kFlagReadOnly) != 0;
        itemsStart = start + static_cast<int64_t>(kHeaderSize);
    }
    FOffsetInStream = start;
    FEnd = end;

    // Items are read from the bytes between header and footer only, whatever
    // the header claims.
    stream.Seek(itemsStart, TSeekOrigin::soBeginning);
    // The length cannot be negative, because the footer's size was checked to be at least
    // kHeaderSize.
    const std::string items = stream.ReadBytes(static_cast<uint64_t>(footerStart - itemsStart));
    ByteReader r(items);
    ParseItems(r);
    ReadRatings();
    // Set last, once all reads have succeeded. A tag without items exists too.
    FExists = true;
    FTagIterator->SetExists(true);
}

void TQFDAPEv2Tag::ParseItems(ByteReader& r) {
    // Every item takes at least 11 bytes, so a count larger than the tag
    // ends with the bytes.
    for (uint32_t i = 0; i < FNumberOfItems && r.CanRead(8); ++i) {
        const uint32_t valueSize = r.U32LE();
        const uint32_t itemFlags = r.U32LE();
        const std::string_view rest = r.Peek(r.Remaining());
        const size_t zero = rest.find('\0');
        if (zero == std::string_view::npos) break;
        std::string key(rest.substr(0, zero));
        r.Skip(zero + 1);
        // A key of one character is taken as empty; either ends the list.
        if (key.size() <= 1) break;
        // Leaving the loop keeps the items read so far, and the tag still counts as existing.
        if (valueSize > r.Remaining()) break;
        const std::string_view value = r.Bytes(valueSize);
        // A picture key with flags of 0 is loaded as a text item.
        if (itemFlags != 0 && TQFDAPE2ImageField::PictureTypeOfKey(key) >= 0) {
            auto picture = std::make_unique<TQFDAPE2ImageField>(std::move(key));
            picture->LoadValue(value, itemFlags);
            // The pointer is handed over before the move empties the local one. The picture itself
            // stays where it is when its ownership moves.
            FAPEIterator->AddAPICFrame(picture.get());
            FTagList.push_back(std::move(picture));
        } else {
            auto item = std::make_unique<TQFDAPE2TextField>(std::move(key));
            item->LoadValue(value, itemFlags);
            FTagList.push_back(std::move(item));
        }
    }
}

// Parses the rating text into the iterator's list. "Default=80;60" gives 80 under the name
// "Default" and 60 under an empty name.
void TQFDAPEv2Tag::ReadRatings() {
    FAPEIterator->UpdateFieldLinks();
    for (const auto& field : FTagList) {
        const auto* item = dynamic_cast<const TQFDAPE2TextField*>(field.get());
        if (!item || !text::SameText(item->Key(), "Q9_Rating")) continue;
        std::string_view list = item->Content();
        while (!list.empty()) {
            const size_t semicolon = list.find(';');
            const std::string_view part = list.substr(0, semicolon);
            // The last equals sign separates, so a name may contain others: "a=b=80" is 80 for
            // "a=b".
            const size_t equals = part.rfind('=');
            TAPERating rating;
            int value = 0;
            if (equals != std::string_view::npos) rating.EMail = part.substr(0, equals);
            const std::string_view number =
                equals == std::string_view::npos ? part : part.substr(equals + 1);
            // A part without a valid number is skipped and the parts behind it are still read.
            if (text::TryStrToInt(text::Trim(number), value)) {
                rating.Rating = value;
                FAPEIterator->AddRating(std::move(rating));
            }
            // Needed to end the loop: npos + 1 is 0, so remove_prefix would take nothing away and
            // the same part would come again.
            if (semicolon == std::string_view::npos) break;
            list.remove_prefix(semicolon + 1);
        }
    }
}

// Emptied items stay in the list, so the list's own size does not answer this.
bool TQFDAPEv2Tag::HasNoItems() const {
    for (const auto& f : FTagList)
        if (f->Exists()) return false;
    return true;
}

std::string TQFDAPEv2Tag::Render() const {
    std::string items;
    uint32_t count = 0;
    for (const auto& f : FTagList) {
        if (!f->Exists()) continue;
        if (!WritableKey(f->Key()))
            throw EQFDAudioFile("The APEv2 item key \"" + text::SanitizeUtf8(f->Key()) +
                                "\" cannot be written");
        if (const auto* t = dynamic_cast<const TQFDAPE2TextField*>(f.get()))
            items += t->Render();
        else if (const auto* p = dynamic_cast<const TQFDAPE2ImageField*>(f.get()))
            items += p->Render();
        else
            continue;
        // Counted only after rendering, so the number in header and footer matches the items
        // written.
        ++count;
    }
    // The size covers items and footer but not the header, as LoadFromStream expects: 200 bytes of
    // items give 232. The limit leaves room for the header within 32 bits.
    const uint64_t size = items.size() + kHeaderSize;
    if (size > std::numeric_limits<uint32_t>::max() - kHeaderSize)
        throw EQFDAudioFile("The APEv2 tag is too large to be written: " + std::to_string(size) +
                            " bytes");
    const auto tagSize = static_cast<uint32_t>(size);
    // The footer repeats kFlagHasHeader because that is what makes LoadFromStream look for the
    // header. A read-only flag that was loaded is not written back.
    return HeaderBlock(tagSize, count, kFlagHasHeader | kFlagIsHeader) + items +
           HeaderBlock(tagSize, count, kFlagHasHeader);
}

void TQFDAPEv2Tag::SaveToStream(TQFDStream& stream) {
    // The tag is built completely before the write, so a bad key or size throws while the stream
    // is still unchanged.
    stream.Write(Render());
}

std::string TQFDAPEv2Tag::GetContentByKey(std::string_view key) const {
    // A picture under this key fails the cast and reads as empty text, like a missing item.
    const auto* t = dynamic_cast<const TQFDAPE2TextField*>(ItemByKey(key));
    return t ? t->Content() : std::string();
}

int32_t TQFDAPEv2Tag::GetContentByKeyAsInteger(std::string_view key) const {
    if (!ItemByKey(key)) return -1;
    const std::string content = GetContentByKey(key);
    // The track must be a number as a whole, so "3/12" gives -1 here; GetTrack splits it instead.
    if (text::SameText(key, "Track")) return text::StrToIntDef(content, -1);
    return TQFDAudioFileHelper::SplitTrackIntoParts(content).Current;
}

// Changes the first text item with this key or appends a new one. An empty value leaves the item
// in the list, but Render skips it.
void TQFDAPEv2Tag::SetContentByKey(std::string_view key, const std::string& value) {
    for (const auto& f : FTagList)
        if (auto* t = dynamic_cast<TQFDAPE2TextField*>(f.get());
            t && text::SameText(t->Key(), key)) {
            t->SetValue(value);
            // The rating list is parsed from this item's text, so it has to be read again after a
            // change.
            if (text::SameText(key, "Q9_Rating")) ReadRatings();
            return;
        }
    auto item = std::make_unique<TQFDAPE2TextField>(std::string(key));
    item->SetValue(value);
    AddTextItem(std::move(item));
    if (text::SameText(key, "Q9_Rating")) ReadRatings();
}

const TQFDAPE2TextField* TQFDAPEv2Tag::FindTextItem(std::string_view key) const {
    for (const auto& f : FTagList)
        if (const auto* t = dynamic_cast<const TQFDAPE2TextField*>(f.get());
            t && text::SameText(t->Key(), key))
            return t;
    return nullptr;
}

void TQFDAPEv2Tag::SetValuesByKey(std::string_view key, std::vector<std::string> values) {
    // No value or a single one takes the plain path, where no values at all empty the item.
    if (values.size() < 2) {
        SetContentByKey(key, values.empty() ? std::string() : values.front());
        return;
    }
    for (const auto& f : FTagList)
        if (auto* t = dynamic_cast<TQFDAPE2TextField*>(f.get());
            t && text::SameText(t->Key(), key)) {
            t->SetValues(std::move(values));
            return;
        }
    auto item = std::make_unique<TQFDAPE2TextField>(std::string(key));
    item->SetValues(std::move(values));
    AddTextItem(std::move(item));
}

// Does not look for an item with the same key. The setters above search first, since they and
// FindTextItem stop at the first match.
void TQFDAPEv2Tag::AddTextItem(std::unique_ptr<TQFDAPE2TextField> item) {
    FTagList.push_back(std::move(item));
}

// Pictures, header fields and the exists flag are left alone. The text items are emptied rather
// than removed, binary ones included.
void TQFDAPEv2Tag::Clear() {
    for (const auto& f : FTagList)
        if (auto* t = dynamic_cast<TQFDAPE2TextField*>(f.get())) t->SetValue({});
    FAPEIterator->UpdateFieldLinks();
}

void TQFDAPEv2Tag::ClearAll() {
    // The iterator goes first, while the pictures whose pointers it was given are still alive.
    FAPEIterator->ClearAll();
    FTagList.clear();
    FExists = false;
    FTagIterator->SetExists(false);
}

// Empties each text item under a legacy key, repeated ones too, and leaves pictures alone.
void TQFDAPEv2Tag::ClearLegacyItems() {
    for (const auto& f : FTagList)
        if (auto* t = dynamic_cast<TQFDAPE2TextField*>(f.get()))
            for (const std::string_view key : kLegacyKeys)
                if (text::SameText(t->Key(), key)) t->SetValue({});
}

void TQFDAPEv2Tag::AddPictureFromAPIC(const TQFDID3v2AttachedPictureField& picture) {
    // This key only serves construction; AssignFromAPIC replaces it with the one for the picture's
    // type. A picture of the same type already in the list stays beside the new one.
    auto item = std::make_unique<TQFDAPE2ImageField>(std::string(kPictureTypes[0].APEv2Key));
    item->AssignFromAPIC(picture);
    FAPEIterator->AddAPICFrame(item.get());
    FTagList.push_back(std::move(item));
}

TQFDAudioFileTrackRecord TQFDAPEv2Tag::GetTrack() const {
    return TQFDAudioFileHelper::SplitTrackIntoParts(GetContentByKey("Track"));
}

TQFDAudioFileTrackRecord TQFDAPEv2Tag::GetCD() const {
    return TQFDAudioFileHelper::SplitTrackIntoParts(GetContentByKey("CD"));
}

} // namespace zelvic
