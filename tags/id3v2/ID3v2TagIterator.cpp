/*
 * Keeps one list of frame pointers per frame kind, so that lookups need not search the whole tag.
 * The lists own nothing; the frames belong to the tag's field list, and UpdateFieldLinks rebuilds
 * every list from it. That call is needed after frames are added to or removed from the field list
 * directly, or lookups miss new frames and may return deleted ones. The typed accessors and Find
 * methods cast without a check and rely on each list holding one class.
 */
#include "tags/id3v2/ID3v2TagIterator.h"

#include "tags/TextCodec.h"
#include "tags/id3v2/ID3v2FrameFactory.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/id3v2/frames/ID3v2CommentField.h"
#include "tags/id3v2/frames/ID3v2POPMField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"
#include "tags/id3v2/frames/ID3v2UFIDField.h"
#include "tags/id3v2/frames/ID3v2USLTField.h"
#include "tags/id3v2/frames/ID3v2UndefinedField.h"

namespace zelvic {

using K = TID3v2FrameKind;

namespace {
size_t Slot(K kind) {
    return static_cast<size_t>(kind);
}
} // namespace

// Empties the index only; the frames themselves live on in the field list.
void TID3v2TagIterator::ClearAll() {
    for (auto& l : FLists)
        l.clear();
}

// Does not look for duplicates: a frame added twice is counted twice until the next rebuild.
void TID3v2TagIterator::Add(K kind, TQFDID3v2BaseTagField* frame) {
    FLists[Slot(kind)].push_back(frame);
}

int TID3v2TagIterator::Count(K kind) const {
    return static_cast<int>(FLists[Slot(kind)].size());
}

const std::vector<TQFDID3v2BaseTagField*>& TID3v2TagIterator::Frames(K kind) const {
    return FLists[Slot(kind)];
}

// The typed parameter of these Add methods guarantees the class that the accessors later cast to.
void TID3v2TagIterator::AddAPICFrame(TQFDID3v2AttachedPictureField* f) {
    Add(K::APIC, f);
}
void TID3v2TagIterator::AddCOMMFrame(TQFDID3v2CommentField* f) {
    Add(K::COMM, f);
}
void TID3v2TagIterator::AddTXXXFrame(TQFDID3v2TXXXWXXXField* f) {
    Add(K::TXXX, f);
}
void TID3v2TagIterator::AddWXXXFrame(TQFDID3v2TXXXWXXXField* f) {
    Add(K::WXXX, f);
}
void TID3v2TagIterator::AddPOPMFrame(TQFDID3v2POPMField* f) {
    Add(K::POPM, f);
}
void TID3v2TagIterator::AddUFIDFrame(TQFDID3v2UFIDField* f) {
    Add(K::UFID, f);
}
void TID3v2TagIterator::AddUSLTFrame(TQFDID3v2USLTField* f) {
    Add(K::USLT, f);
}

// Name serves both as the method and as the kind, so the two cannot drift apart. An index outside
// the list, negative ones included, gives nullptr, which lets callers ask for frame 0 without
// counting first.
#define ZELVIC_TYPED_ACCESS(Name, Type)                                                            \
    Type* TID3v2TagIterator::Name(int index) const {                                               \
        const auto& l = FLists[Slot(K::Name)];                                                     \
        return index >= 0 && index < static_cast<int>(l.size())                                    \
                   ? static_cast<Type*>(l[static_cast<size_t>(index)])                             \
                   : nullptr;                                                                      \
    }
// WXXX and UFID get no access by index here; they are reached through their Find methods or
// Frames.
ZELVIC_TYPED_ACCESS(APIC, TQFDID3v2AttachedPictureField)
ZELVIC_TYPED_ACCESS(COMM, TQFDID3v2CommentField)
ZELVIC_TYPED_ACCESS(TXXX, TQFDID3v2TXXXWXXXField)
ZELVIC_TYPED_ACCESS(POPM, TQFDID3v2POPMField)
ZELVIC_TYPED_ACCESS(USLT, TQFDID3v2USLTField)
#undef ZELVIC_TYPED_ACCESS

std::string TID3v2TagIterator::ContentByKey(std::string_view key) const {
    const TQFDAbstractTagField* f = nullptr;
    // Only the first colon splits the key, so "TXXX:a:b" looks for the description "a:b". The kind
    // must match in exact case, and one not listed below gives an empty text, as a missing frame
    // does.
    if (const size_t colon = key.find(':'); colon == std::string_view::npos) {
        f = GetIteratorItemByKey(key);
    } else {
        const std::string_view kind = key.substr(0, colon), arg = key.substr(colon + 1);
        if (kind == "TXXX")
            f = FindTXXXFrame(arg);
        else if (kind == "COMM")
            f = FindCOMMFrame(arg);
        else if (kind == "UFID")
            f = FindUFIDFrame(arg);
    }
    return f ? f->ContentText() : std::string();
}

// Returns the first match in list order. Later frames with the same description stay out of reach
// of this lookup.
TQFDID3v2TXXXWXXXField* TID3v2TagIterator::FindTXXXFrame(std::string_view description) const {
    for (auto* f : FLists[Slot(K::TXXX)]) {
        auto* t = static_cast<TQFDID3v2TXXXWXXXField*>(f);
        if (text::SameText(t->Description(), description)) return t;
    }
    return nullptr;
}

TQFDID3v2TXXXWXXXField* TID3v2TagIterator::FindWXXXFrame(std::string_view description) const {
    for (auto* f : FLists[Slot(K::WXXX)]) {
        auto* t = static_cast<TQFDID3v2TXXXWXXXField*>(f);
        if (text::SameText(t->Description(), description)) return t;
    }
    return nullptr;
}

// The owner identifier plays the part that the description has in the other searches.
TQFDID3v2UFIDField* TID3v2TagIterator::FindUFIDFrame(std::string_view owner) const {
    for (auto* f : FLists[Slot(K::UFID)]) {
        auto* t = static_cast<TQFDID3v2UFIDField*>(f);
        if (text::SameText(t->OwnerID(), owner)) return t;
    }
    return nullptr;
}

TQFDID3v2CommentField* TID3v2TagIterator::FindCOMMFrame(std::string_view description) const {
    for (auto* f : FLists[Slot(K::COMM)]) {
        auto* t = static_cast<TQFDID3v2CommentField*>(f);
        if (text::SameText(t->Description(), description)) return t;
    }
    return nullptr;
}

TQFDID3v2POPMField* TID3v2TagIterator::FindPOPMFrame(std::string_view email) const {
    for (auto* f : FLists[Slot(K::POPM)]) {
        auto* t = static_cast<TQFDID3v2POPMField*>(f);
        if (text::SameText(t->EMail(), email)) return t;
    }
    return nullptr;
}

// Returns a position for APIC(), not a picture type, and -1 when there is none. It holds only
// until the index is rebuilt.
int TID3v2TagIterator::FindAPICIndexForType(int pictureType) const {
    for (int i = 0; i < APICCount(); ++i)
        if (APIC(i)->PictureType() == pictureType) return i;
    return -1;
}

int TID3v2TagIterator::FindAPICIndexByTypeAndDescription(int pictureType,
                                                         std::string_view description) const {
    for (int i = 0; i < APICCount(); ++i)
        if (APIC(i)->PictureType() == pictureType &&
            text::SameText(APIC(i)->Description(), description))
            return i;
    return -1;
}

// An existing picture of this type gets the new image but keeps its description; the one passed in
// is used only for a new frame.
void TID3v2TagIterator::AddPictureFromFile(const std::string& fileName, int type,
                                           const std::string& description) {
    const int i = FindAPICIndexForType(type);
    if (i >= 0) {
        APIC(i)->LoadPictureFromFile(fileName);
        return;
    }
    auto pic = std::make_unique<TQFDID3v2AttachedPictureField>();
    pic->SetDescription(description);
    pic->SetPictureType(static_cast<uint8_t>(type));
    // Loading comes before both lists are touched, so an exception here frees the picture and
    // leaves the tag as it was.
    pic->LoadPictureFromFile(fileName);
    // Has to precede the move below, which leaves pic empty. The frame's address does not change
    // when its ownership moves.
    AddAPICFrame(pic.get());
    SourceList().push_back(std::move(pic));
}

// Type 3 is the front cover in ID3v2.
void TID3v2TagIterator::AddAPICFrontFromFile(const std::string& fileName) {
    AddPictureFromFile(fileName, 3, "Autocreated");
}

void TID3v2TagIterator::AddAPICArtistFromFile(const std::string& fileName,
                                              const std::string& artist) {
    // Type 8 is the artist or performer.
    AddPictureFromFile(fileName, 8, artist.empty() ? "Autocreated" : artist);
}

int TID3v2TagIterator::NumberOfNativeComments() const {
    int n = 0;
    for (int i = 0; i < COMMCount(); ++i)
        n += COMM(i)->IsNative() ? 1 : 0;
    return n;
}

void TID3v2TagIterator::UpdateFieldLinks() {
    // Every index is rebuilt, the raw kinds included, so that none can keep a
    // frame that was removed.
    ClearAll();
    // Walking the field list in order makes index 0 the first frame of its kind in the tag.
    for (const auto& field : SourceList())
        if (auto* f = dynamic_cast<TQFDID3v2BaseTagField*>(field.get()))
            if (const TID3v2FrameType* type = ID3v2FrameTypeOf(f->Key()); type && type->Index)
                Add(*type->Index, f);
}

} // namespace zelvic
