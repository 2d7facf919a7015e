/*
 * Loads a "meta" atom into a list of items and renders that list into one atom again.
 * LoadFromStream finds the bounds of the atom and passes its bytes to Parse, which gives the item
 * list to ParseItems and keeps foreign children as raw bytes; Loaded then normalises genre and
 * ratings. SaveToStream goes through Render, which adds up all sizes before it writes a header.
 * FTagList is shared with the iterator, whose links are renewed by UpdateFieldLinks. Call
 * PrepareForSave before setting values anew, since most setters append without looking for an
 * older item.
 */
#include "audiofile/mp4/M4ATag.h"

#include "audiofile/mp4/M4AHelper.h"
#include "audiofile/mp4/fields/M4ABooleanField.h"
#include "audiofile/mp4/fields/M4ACustomField.h"
#include "audiofile/mp4/fields/M4AInt16Field.h"
#include "audiofile/mp4/fields/M4APictureContainerAtom.h"
#include "audiofile/mp4/fields/M4ATextField.h"
#include "audiofile/mp4/fields/M4ATrackNumberField.h"
#include "audiofile/mp4/fields/M4AUnkownField.h"
#include "tags/AudioFileHelper.h"
#include "tags/GenreObject.h"
#include "tags/TextCodec.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"

#include <algorithm>
#include <utility>

namespace zelvic {

namespace {

// The handler of an iTunes item list: version and flags, a reserved word,
// "mdir" made by "appl", and zeros.
constexpr std::string_view kHandler =
    std::string_view("\0\0\0\0\0\0\0\0mdirappl\0\0\0\0\0\0\0\0\0\0", 26);
// The largest size the 32-bit header field can state. Render throws beyond it, as it writes no
// 64-bit sizes.
constexpr uint64_t kMaxAtomSize = 0xFFFFFFFFu;

// A key of no listed kind still gets an item, so unknown items stay in the list instead of being
// dropped. Free-form items take no key here because they all share "----".
std::unique_ptr<TQFDAbstractTagField> NewItem(const std::string& key) {
    if (TM4AHelper::IsTextAtom(key)) return std::make_unique<TQFDM4ATextField>(key);
    if (TM4AHelper::IsInteger16Atom(key)) return std::make_unique<TQFDM4AInt16Field>(key);
    if (TM4AHelper::IsTrackAtom(key)) return std::make_unique<TQFDM4ATrackNumberField>(key);
    if (TM4AHelper::IsBooleanAtom(key)) return std::make_unique<TQFDM4ABooleanField>(key);
    if (TM4AHelper::IsPictureAtom(key)) return std::make_unique<TQFDM4APictureContainerAtom>(key);
    if (TM4AHelper::IsCustomAtom(key)) return std::make_unique<TQFDM4ACustomField>();
    return std::make_unique<TQFDM4AUnkownField>(key);
}

// MetaSizeWithout and Render both ask this one function, which keeps the stated sizes equal to
// what is written. "tmpo" counts even when its item reports that it does not exist.
bool Written(const TQFDAbstractTagField& f) {
    return f.Exists() || text::SameText(f.Key(), "tmpo");
}

} // namespace

// The base class owns the iterator and the getter; FM4AIterator and FM4AGetter are plain pointers
// that keep their concrete types. Each is taken before the move empties the owner, and the
// iterator comes first because the getter is built on it.
TM4ATag::TM4ATag() {
    FName = "M4A";
    auto iterator = std::make_unique<TM4ATagIterator>(FTagList);
    FM4AIterator = iterator.get();
    FTagIterator = std::move(iterator);
    auto getter = std::make_unique<TQFDAudioFileM4APropertyGetter>(FM4AIterator);
    FM4AGetter = getter.get();
    FPropertyGetter = std::move(getter);
}

// The sizes and the padding are left as they are; LoadFromStream resets those itself.
void TM4ATag::Clear() {
    FTagList.clear();
    FOtherAtoms.clear();
    FM4AIterator->ClearAll();
    FM4AIterator->First();
}

void TM4ATag::LoadFromStream(TQFDStream& stream, const std::string&, int64_t offset,
                             TSeekOrigin origin) {
    // Everything is reset before the first check, so a load that gives up early leaves an empty
    // tag with FExists false and not a mix of two tags.
    Clear();
    FFreeSize = 0;
    FTagSize = 0;
    FExists = false;
    FOffsetInStream = 0;
    // The offset points behind the 8-byte header, so the size field is found by going back: offset
    // 108 leads to an atom at 100.
    const int64_t metaOffset = stream.Seek(offset, origin) - 8;
    if (metaOffset < 0) return;
    stream.Seek(metaOffset, TSeekOrigin::soBeginning);
    uint8_t h[16];
    if (stream.Read(h, 8) != 8) return;
    uint64_t size = uint64_t(h[0]) << 24 | uint64_t(h[1]) << 16 | uint64_t(h[2]) << 8 | h[3];
    size_t header = 8;
    // A size of 1 means that a 64-bit size follows the name, which makes the header 16 bytes long.
    // A size of 0 means that the atom runs to the end of the file.
    if (size == 1) {
        if (stream.Read(h + 8, 8) != 8) return;
        size = 0;
        for (int i = 8; i < 16; ++i)
            size = size << 8 | h[i];
        header = 16;
    } else if (size == 0) {
        size = static_cast<uint64_t>(stream.GetSize() - metaOffset);
    }
    // Without this check the unsigned subtraction below would wrap round to a huge length.
    if (size < header) return;
    // A meta atom that claims more than the file holds is read as far as it goes.
    const uint64_t body =
        std::min<uint64_t>(size - header, static_cast<uint64_t>(stream.Remaining()));
    const std::string bytes = stream.ReadBytes(body);
    // This is the size the atom states, which is larger than the bytes read when the file ends
    // early.
    FTagSize = static_cast<int64_t>(size);
    FOffsetInStream = metaOffset;
    ByteReader r(bytes);
    Parse(r);
}

void TM4ATag::LoadFromBytes(std::string_view meta, int64_t offset) {
    TQFDMemoryStream stream{std::string(meta)};
    // Offset 8 makes LoadFromStream step back to position 0 of the buffer. The position it records
    // is relative to the buffer, so the one in the file replaces it afterwards.
    LoadFromStream(stream, {}, 8, TSeekOrigin::soBeginning);
    FOffsetInStream = offset;
}

// Bytes 4 to 7 tell the two layouts apart: in a plain container they are the name of the first
// child, otherwise they belong to that child's size, behind the version word. A wrong choice would
// shift every header that follows.
void TM4ATag::Parse(ByteReader& r) {
    // A plain container (QuickTime's layout) has no version and flags word.
    if (r.Peek(8).substr(4) != "hdlr") r.Skip(4);
    bool afterItems = false;
    TM4AHelper::ForEachAtom(r, [&](std::string_view name, ByteReader& body) {
        // The flag is read and cleared for each child, so it holds only for the direct neighbour:
        // "ilst", "free" sets the padding, while "ilst", another atom, "free" does not.
        const bool follows = std::exchange(afterItems, false);
        if (name == "ilst") {
            ParseItems(body);
            afterItems = true;
        } else if (name == "free" || name == "skip") {
            // The padding right behind the items is the one the tag keeps.
            if (follows) FFreeSize = static_cast<uint32_t>(body.Size() + 8);
        } else if (name != "hdlr") {
            // The body reader covers the payload alone, so the header is built again to keep the
            // atom whole. A payload of 20 bytes gets the size 28, stored as 00 00 00 1C. The name
            // is copied as raw bytes, without a detour through a key.
            std::string atom(8, '\0');
            const auto size = static_cast<uint32_t>(body.Size() + 8);
            for (int i = 0; i < 4; ++i)
                atom[static_cast<size_t>(i)] = static_cast<char>(size >> (24 - 8 * i));
            atom.replace(4, 4, name);
            FOtherAtoms.push_back(atom + std::string(body.Rest()));
        }
    });
    // This runs even when no "ilst" was found, so a parsed meta atom without items still counts as
    // an existing tag.
    Loaded();
}

void TM4ATag::ParseItems(ByteReader& ilst) {
    TM4AHelper::ForEachAtom(ilst, [&](std::string_view name, ByteReader& body) {
        const std::string key = TM4AHelper::KeyFromBytes(name);
        // The first text item of a key is the one that counts.
        if (TM4AHelper::IsTextAtom(key) && IndexOfKey(key) >= 0) return;
        // Only text items are limited to one per key; repeated items of other kinds, such as
        // "----", all enter the list. The body ends with the atom, so an item cannot read into its
        // neighbour.
        std::unique_ptr<TQFDAbstractTagField> item = NewItem(key);
        item->LoadFromStream(body, false);
        FTagList.push_back(std::move(item));
    });
}

void TM4ATag::Loaded() {
    // A numbered genre becomes its name.
    if (IndexOfKey("©gen") < 0)
        if (const int g = IndexOfKey("gnre"); g >= 0) {
            // The number must be read before the erase below, which destroys the item. If "©gen"
            // is already there, "gnre" stays in the list untouched. An item of another class
            // counts as number 0.
            const auto* gnre = dynamic_cast<const TQFDM4AInt16Field*>(FTagList[size_t(g)].get());
            auto genre = std::make_unique<TQFDM4ATextField>("©gen");
            genre->SetValue(TGenreObject::GetGenreiTunes(gnre ? gnre->Content() : 0));
            FTagList.erase(FTagList.begin() + g);
            FTagList.push_back(std::move(genre));
        }
    for (const auto& f : FTagList) {
        if (auto* rati = dynamic_cast<TQFDM4AInt16Field*>(f.get());
            rati && text::SameText(f->Key(), "rati") && rati->Content() >= 1 &&
            rati->Content() <= 5)
            rati->SetValue(TQFDAudioFileHelper::UpsizeSmallRating(rati->Content()));
        if (text::SameText(f->Key(), "q9ra")) FM4AIterator->AddRatingsFromText(f->ContentText());
    }
    // The links are renewed only now, because the genre step may have removed one item and
    // appended another.
    FM4AIterator->UpdateFieldLinks();
    FM4AIterator->SetExists(true);
    FExists = true;
}

uint64_t TM4ATag::MetaSizeWithout() const {
    // The fixed parts are the meta header 8, version and flags 4, the "hdlr" header 8, its content
    // 26 and the "ilst" header 8, so an empty tag without other atoms takes 54 bytes.
    uint64_t size = 8 + 4 + 8 + kHandler.size() + 8;
    for (const auto& f : FTagList)
        if (Written(*f)) size += static_cast<uint64_t>(f->GetFrameSize());
    for (const std::string& a : FOtherAtoms)
        size += a.size();
    return size;
}

std::string TM4ATag::Render(uint64_t freeSize) const {
    const uint64_t size = MetaSizeWithout() + freeSize;
    // Starts at 8 because the size of "ilst" includes its own header.
    uint64_t items = 8;
    for (const auto& f : FTagList)
        if (Written(*f)) {
            if (static_cast<uint64_t>(f->GetFrameSize()) > kMaxAtomSize)
                throw EQFDAudioFile("The MP4 item \"" + f->Key() + "\" is too large to be written");
            items += static_cast<uint64_t>(f->GetFrameSize());
        }
    // The item total is part of this size, so passing this check means that the casts to 32 bits
    // below lose nothing.
    if (size > kMaxAtomSize)
        throw EQFDAudioFile("The MP4 tag is too large to be written: " + std::to_string(size) +
                            " bytes");
    // A "free" atom cannot be smaller than its own header, so 1 to 7 bytes cannot be expressed.
    if (freeSize != 0 && freeSize < 8)
        throw EQFDAudioFile("Padding of " + std::to_string(freeSize) + " bytes cannot be written");
    TQFDMemoryStream out;
    TM4AHelper::WriteAtomHeader(out, "meta", static_cast<uint32_t>(size));
    out.WriteU32BE(0);
    TM4AHelper::WriteAtomHeader(out, "hdlr", static_cast<uint32_t>(8 + kHandler.size()));
    out.Write(kHandler);
    // The size is written ahead of the items and not corrected later, so each item's SaveToStream
    // must write exactly GetFrameSize bytes.
    TM4AHelper::WriteAtomHeader(out, "ilst", static_cast<uint32_t>(items));
    // Free-form items go last.
    for (const bool custom : {false, true})
        for (const auto& f : FTagList)
            if (Written(*f) && TM4AHelper::IsCustomAtom(f->Key()) == custom) f->SaveToStream(out);
    for (const std::string& a : FOtherAtoms)
        out.Write(a);
    if (freeSize >= 8) {
        // The header counts towards freeSize: 2048 gives 8 bytes of header and 2040 zeros.
        TM4AHelper::WriteAtomHeader(out, "free", static_cast<uint32_t>(freeSize));
        out.WriteZeros(static_cast<size_t>(freeSize - 8));
    }
    return out.TakeData();
}

void TM4ATag::SaveToStream(TQFDStream& stream) {
    // Render finishes before anything is written, so when it throws, the stream is untouched.
    stream.Write(Render(PaddingToWrite()));
}

// Removes every item with a matching key, not just the first, and destroys it; pointers to such
// items are invalid afterwards.
void TM4ATag::RemoveKeys(std::initializer_list<std::string_view> keys) {
    std::erase_if(FTagList, [&](const auto& f) {
        return std::any_of(keys.begin(), keys.end(),
                           [&](std::string_view k) { return text::SameText(f->Key(), k); });
    });
}

// Items with keys outside this list survive, among them unknown ones. "sutr" is left out on
// purpose of the list and goes through ClearSubtracks.
void TM4ATag::PrepareForSave() {
    // Every item the conversion writes again goes, so that each key is written
    // once however often the tag is saved.
    RemoveKeys({"©nam", "©ART", "©alb", "gnre", "©day", "cpil", "tmpo", "©cmt", "©wrt", "trkn",
                "disk", "furl", "aurl", "surl", "rurl", "burl", "orch", "cond", "lyrt", "olyr",
                "rnam", "labl", "©gen", "©ope", "©cpy", "©enc", "mood", "ISRC", "cat#", "rati",
                "obsc", "©grp", "©lyr", "covr", "©too", "temp", "aART", "rtyp", "tit3", "alba",
                "feat", "remx", "soal", "soar", "sonm", "biog", "orfn", "pref", "situ", "stud",
                "otit", "mlng", "pose", "rely", "qual", "astt", "oyer", "agui", "tmed", "curl",
                "owne", "pron", "purl", "tipl", "tmcl", "qcf1", "qcf2", "qcf3", "qcf4", "qcf5",
                "q9ra", "soaa", "muar", "tkey", "puid", "cprt", "rate"});
    std::erase_if(FTagList, [](const auto& f) {
        // All free-form items share the key "----", so they have to be picked by name. A table key
        // "----:X" removes items named exactly "X", in whatever namespace; names that are not in
        // the table stay.
        const auto* c = dynamic_cast<const TQFDM4ACustomField*>(f.get());
        if (!c) return false;
        // The free-form items of the property table.
        return std::any_of(std::begin(kM4AKeys), std::end(kM4AKeys), [&](const TFormatKey& row) {
            return AnyKey(row.Write, [&](std::string_view k) {
                return k.starts_with("----:") && k.substr(5) == c->Name();
            });
        });
    });
    // The iterator must let go of the removed items before its links are built again from those
    // that are left.
    FM4AIterator->ClearAll();
    FM4AIterator->UpdateFieldLinks();
}

void TM4ATag::ClearSubtracks() {
    RemoveKeys({"sutr"});
}

void TM4ATag::SetContentByKey(std::string_view key, const std::string& value) {
    auto f = std::make_unique<TQFDM4ATextField>(std::string(key));
    f->SetValue(value);
    FTagList.push_back(std::move(f));
}

// All values go into one item. Separate items would not survive a reload, because ParseItems keeps
// only the first text item of a key.
void TM4ATag::SetContentByKey(std::string_view key, std::vector<std::string> values) {
    auto f = std::make_unique<TQFDM4ATextField>(std::string(key));
    f->SetValues(std::move(values));
    FTagList.push_back(std::move(f));
}

void TM4ATag::SetIntegerContentByKey(std::string_view key, int16_t value) {
    auto f = std::make_unique<TQFDM4AInt16Field>(std::string(key));
    f->SetValue(value);
    FTagList.push_back(std::move(f));
}

void TM4ATag::SetTrackContentByKey(std::string_view key, const TQFDAudioFileTrackRecord& value) {
    auto f = std::make_unique<TQFDM4ATrackNumberField>(std::string(key));
    // Negative numbers, such as the -1 that stands for a missing one, are stored as 0: {3, -1}
    // becomes 3 and 0.
    f->SetTrack({std::max(value.Current, 0), std::max(value.Total, 0)});
    FTagList.push_back(std::move(f));
}

void TM4ATag::SetBooleanByKey(std::string_view key, bool value) {
    auto f = std::make_unique<TQFDM4ABooleanField>(std::string(key));
    f->SetValue(value);
    FTagList.push_back(std::move(f));
}

void TM4ATag::SetPictureContentByKey(std::string_view key,
                                     const TQFDID3v2AttachedPictureField& picture) {
    // Leaving here, before the search, avoids adding a picture item with nothing in it.
    if (picture.Data().empty()) return;
    // Lower case lets "image/JPEG" match too. A type that is neither JPEG nor PNG is still stored,
    // with type 0.
    const std::string mime = text::LowerAscii(picture.MIMEType());
    const uint32_t type = mime == "image/jpeg" || mime == "image/jpg"
                              ? TQFDM4APictureContainerAtom::kJPEG
                          : mime == "image/png" ? TQFDM4APictureContainerAtom::kPNG
                                                : 0;
    TQFDM4APictureContainerAtom* covr = nullptr;
    // Searches from the end, and goes on to earlier items when one has the key but another class.
    for (auto it = FTagList.rbegin(); it != FTagList.rend() && !covr; ++it)
        if (text::SameText((*it)->Key(), key))
            covr = dynamic_cast<TQFDM4APictureContainerAtom*>(it->get());
    if (!covr) {
        auto added = std::make_unique<TQFDM4APictureContainerAtom>(std::string(key));
        // The pointer stays valid after the move, since only the ownership changes hands and the
        // object itself does not move.
        covr = added.get();
        FTagList.push_back(std::move(added));
    }
    covr->AddPicture(type, picture.Data());
    FM4AIterator->UpdateFieldLinks();
}

void TM4ATag::SetCustomContentByKey(std::string_view description, const std::string& value) {
    FTagList.push_back(std::make_unique<TQFDM4ACustomField>(TQFDM4ACustomField::kITunesNamespace,
                                                            std::string(description), value));
}

void TM4ATag::ReplaceCustomContentByKey(std::string_view description, const std::string& value) {
    // Both conditions must hold, so an item of the same name in another namespace stays. The new
    // value goes to the end of the list, not to the place of the old one.
    std::erase_if(FTagList, [&](const auto& f) {
        const auto* c = dynamic_cast<const TQFDM4ACustomField*>(f.get());
        return c && c->Mean() == TQFDM4ACustomField::kITunesNamespace &&
               text::SameText(c->Name(), description);
    });
    SetCustomContentByKey(description, value);
}

// The tag keeps ownership of the item returned; the pointer holds until that item is removed.
const TQFDM4ACustomField* TM4ATag::CustomItem(std::string_view description) const {
    for (const auto& f : FTagList)
        if (const auto* c = dynamic_cast<const TQFDM4ACustomField*>(f.get()))
            if (c->Name() == description) return c;
    return nullptr;
}

} // namespace zelvic
