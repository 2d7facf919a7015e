/*
 * Keeps the frames of one ID3v2 tag in FTagList, which owns them, and finds, removes and sets
 * frames there. The iterator is built over the same list and serves finds by description, owner or
 * kind, and the property getter reads through the iterator. Most setters look for an existing
 * frame and change it in place, or else append a new one. Selective removals go through RemoveIf,
 * which refreshes the iterator with UpdateFieldLinks; setters that add a described or owned frame
 * call it themselves.
 */
#include "tags/id3v2/ID3v2Tag.h"

#include "base/Log.h"
#include "tags/AudioFileHelper.h"
#include "tags/ClassHelper.h"
#include "tags/TextCodec.h"
#include "tags/id3v2/ID3v2TagHelper.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"
#include "tags/id3v2/frames/ID3v2CommentField.h"
#include "tags/id3v2/frames/ID3v2PCNTField.h"
#include "tags/id3v2/frames/ID3v2POPMField.h"
#include "tags/id3v2/frames/ID3v2TXXXWXXXField.h"
#include "tags/id3v2/frames/ID3v2TextField.h"
#include "tags/id3v2/frames/ID3v2UFIDField.h"
#include "tags/id3v2/frames/ID3v2USLTField.h"
#include "tags/id3v2/frames/ID3v2UndefinedField.h"
#include "tags/id3v2/frames/ID3v2WebField.h"

#include <algorithm>
#include <optional>

namespace zelvic {

using H = TID3v2TagHelper;

// --- the tag ---

TQFDAudioFileID3v2TagClass::TQFDAudioFileID3v2TagClass() {
    FName = "ID3v2";
    // The iterator must exist before the getter, which is constructed from it. Ownership moves to
    // the members FTagIterator and FPropertyGetter, and the raw pointers kept beside them stay
    // valid because moving a unique pointer does not move the object.
    auto iterator = std::make_unique<TID3v2TagIterator>(FTagList);
    FID3v2Iterator = iterator.get();
    FTagIterator = std::move(iterator);
    auto getter = std::make_unique<TQFDAudioFileID3v2PropertyGetter>(FID3v2Iterator);
    FID3v2Getter = getter.get();
    FPropertyGetter = std::move(getter);
    H::PopulateFrameList(ValidFrameIDList);
}

std::string TQFDAudioFileID3v2TagClass::GetVersion() const {
    return std::to_string(MajorVersion) + "." + std::to_string(MinorVersion);
}

int64_t TQFDAudioFileID3v2TagClass::GetSize() const {
    return FExists ? ID3v2Header.SizeOnDisc() : 0;
}

std::string TQFDAudioFileID3v2TagClass::GetContentByKey(std::string_view key) const {
    return FID3v2Iterator->ContentByKey(key);
}

bool TQFDAudioFileID3v2TagClass::ID3v2TagExists(TQFDStream& stream, int64_t& size) {
    // The header is read from wherever the stream stands, and no seek back follows here. After a
    // short read the parser gets just the bytes that arrived. The size is 0 when no valid tag is
    // found.
    const int64_t start = stream.GetPosition();
    char hdr[10];
    const size_t got = stream.Read(hdr, sizeof hdr);
    ByteReader r(hdr, got);
    TInternalID3v2TagHeader header;
    header.Read(r, stream.GetSize());
    if (header.ValidTag()) header.ConfirmFooter(stream, start);
    size = header.ValidTag() ? header.SizeOnDisc() : 0;
    return header.ValidTag();
}

// --- frame list operations ---

TQFDID3v2BaseTagField* TQFDAudioFileID3v2TagClass::FindFrame(std::string_view key) const {
    for (const auto& f : FTagList)
        if (f->Key() == key) return static_cast<TQFDID3v2BaseTagField*>(f.get());
    return nullptr;
}

TQFDID3v2TextField* TQFDAudioFileID3v2TagClass::FindTextFrame(std::string_view key) const {
    // A frame with this key but of another class is passed over and the search goes on, so the
    // result can differ from FindFrame's.
    for (const auto& f : FTagList)
        if (f->Key() == key)
            if (auto* t = dynamic_cast<TQFDID3v2TextField*>(f.get())) return t;
    return nullptr;
}

void TQFDAudioFileID3v2TagClass::AddTagItem(std::unique_ptr<TQFDID3v2BaseTagField> frame) {
    FTagList.push_back(std::move(frame));
}

TQFDID3v2TXXXWXXXField* TQFDAudioFileID3v2TagClass::AppendTXXX(const std::string& description,
                                                               const std::string& value) {
    // The list owns the new frame and the returned pointer only borrows it. Links are not
    // refreshed here: SetTXXX calls UpdateFieldLinks afterwards, and the frame reader registers
    // the frame with the iterator itself.
    auto* f = new TQFDID3v2TXXXWXXXField("TXXX", description, value);
    FTagList.emplace_back(f);
    return f;
}

TQFDID3v2TextField* TQFDAudioFileID3v2TagClass::AppendText(const std::string& key,
                                                           const std::string& value) {
    auto* f = new TQFDID3v2TextField(key, value);
    FTagList.emplace_back(f);
    return f;
}

void TQFDAudioFileID3v2TagClass::RemoveIf(const std::function<bool(TQFDAbstractTagField*)>& pred) {
    // Erasing destroys the frames, so a pointer to one of them is dead from here on; the links are
    // refreshed at once so that the iterator does not hand out such pointers.
    std::erase_if(FTagList, [&](const auto& f) { return pred(f.get()); });
    FID3v2Iterator->UpdateFieldLinks();
}

void TQFDAudioFileID3v2TagClass::RemoveFrame(TQFDAbstractTagField* frame) {
    if (!frame) return;
    // Matching by address removes just this object, even when other frames share its key.
    RemoveIf([frame](TQFDAbstractTagField* f) { return f == frame; });
}

void TQFDAudioFileID3v2TagClass::Clear() {
    FTagList.clear();
    FID3v2Iterator->ClearAll();
    FExists = false;
    FID3v2Iterator->SetExists(false);
}

void TQFDAudioFileID3v2TagClass::ClearComments(bool nativeOnly) {
    RemoveIf([nativeOnly](TQFDAbstractTagField* f) {
        auto* c = dynamic_cast<TQFDID3v2CommentField*>(f);
        return c && (!nativeOnly || c->IsNative());
    });
}

void TQFDAudioFileID3v2TagClass::ClearPictures() {
    RemoveIf([](TQFDAbstractTagField* f) {
        return dynamic_cast<TQFDID3v2AttachedPictureField*>(f) != nullptr;
    });
}

void TQFDAudioFileID3v2TagClass::ClearTXXX() {
    RemoveIf([](TQFDAbstractTagField* f) { return f->Key() == "TXXX"; });
}

void TQFDAudioFileID3v2TagClass::ClearPRIV() {
    RemoveIf([](TQFDAbstractTagField* f) { return f->Key() == "PRIV"; });
}

void TQFDAudioFileID3v2TagClass::ClearPCNT() {
    RemoveIf([](TQFDAbstractTagField* f) { return f->Key() == "PCNT"; });
}

void TQFDAudioFileID3v2TagClass::DeleteTXXXFrame(const std::string& description) {
    // Only the first match is removed. RemoveFrame changes the list being walked, so the loop must
    // be left at once, which the return does.
    for (const auto& f : FTagList)
        if (auto* t = dynamic_cast<TQFDID3v2TXXXWXXXField*>(f.get());
            t && t->Key() == "TXXX" && t->Description() == description)
            return RemoveFrame(t);
}

void TQFDAudioFileID3v2TagClass::DeleteMMJBRating() {
    if (auto* c = FID3v2Iterator->FindCOMMFrame("MusicMatch_Preference")) c->SetContent("");
}

void TQFDAudioFileID3v2TagClass::ConvertITunesTags() {
    // The user text is copied, not moved: its frame stays in the tag, and text already in TPE2 or
    // TSO2 is overwritten.
    if (auto* t = FID3v2Iterator->FindTXXXFrame("AlbumArtist")) SetTextFrame("TPE2", t->Content());
    if (auto* t = FID3v2Iterator->FindTXXXFrame("#Zelvic Album Artist Sort Order"))
        SetTextFrame("TSO2", t->Content());
    const std::string artist = FID3v2Getter->GetText(pArtist);
    const std::string title = FID3v2Getter->GetText(pTitle);
    for (int i = 0; i < FID3v2Iterator->APICCount(); ++i) {
        auto* pic = FID3v2Iterator->APIC(i);
        if (!pic->Description().empty()) continue;
        // Both parts are needed: artist "A" and title "B" give "A - B", while a missing title
        // gives "No description".
        pic->SetDescription(!artist.empty() && !title.empty() ? artist + " - " + title
                                                              : "No description");
    }
}

void TQFDAudioFileID3v2TagClass::SetPCNT(int64_t value) {
    for (const auto& f : FTagList)
        if (auto* p = dynamic_cast<TQFDID3v2PCNTField*>(f.get())) {
            // A value of -1 adds one to the count: a counter at 7 becomes 8, and a tag without a
            // counter starts at 1. Other values are stored as given, cut to 32 bits.
            p->SetCounter(value == -1 ? p->Counter() + 1 : static_cast<uint32_t>(value));
            return;
        }
    FTagList.push_back(
        std::make_unique<TQFDID3v2PCNTField>(value == -1 ? 1u : static_cast<uint32_t>(value)));
}

uint32_t TQFDAudioFileID3v2TagClass::PCNTValue() const {
    for (const auto& f : FTagList)
        if (auto* p = dynamic_cast<TQFDID3v2PCNTField*>(f.get()); p && p->GetExists())
            return p->Counter();
    return 0;
}

std::string TQFDAudioFileID3v2TagClass::iTunesTSO2() const {
    const auto* t = FindTextFrame("TSO2");
    return t ? t->Content() : std::string();
}

TQFDAudioFileTrackRecord TQFDAudioFileID3v2TagClass::GetTrack() const {
    const auto* t = FindTextFrame("TRCK");
    return t ? TQFDAudioFileHelper::SplitTrackIntoParts(t->Content()) : TQFDAudioFileTrackRecord{};
}

TQFDAudioFileTrackRecord TQFDAudioFileID3v2TagClass::GetCD() const {
    const auto* t = FindTextFrame("TPOS");
    return t ? TQFDAudioFileHelper::SplitTrackIntoParts(t->Content()) : TQFDAudioFileTrackRecord{};
}

// --- setters' frame operations ---

void TQFDAudioFileID3v2TagClass::SetTextFrame(const std::string& key, const std::string& value) {
    // If the key belongs to a frame of another class, the cast gives null and a text frame is
    // appended. The key is put in upper case only for a new frame.
    if (auto* t = dynamic_cast<TQFDID3v2TextField*>(FID3v2Iterator->GetIteratorItemByKey(key)))
        t->SetContent(value);
    else
        AppendText(text::UpperAscii(key), value);
}

void TQFDAudioFileID3v2TagClass::SetURLFrame(const std::string& key, const std::string& value) {
    if (auto* w = dynamic_cast<TQFDID3v2WebField*>(FID3v2Iterator->GetIteratorItemByKey(key)))
        w->SetURL(value);
    else
        FTagList.push_back(std::make_unique<TQFDID3v2WebField>(text::UpperAscii(key), value));
}

void TQFDAudioFileID3v2TagClass::SetTXXX(const std::string& description, const std::string& value) {
    if (auto* t = FID3v2Iterator->FindTXXXFrame(description)) {
        t->SetContent(value);
        return;
    }
    // A new frame changes the list, so the links are refreshed for the next FindTXXXFrame; the
    // change in place above needs no refresh.
    AppendTXXX(description, value);
    FID3v2Iterator->UpdateFieldLinks();
}

void TQFDAudioFileID3v2TagClass::SetTXXXInteger(const std::string& description, int32_t value) {
    // Zero is stored as the absence of the frame, not as the text "0".
    if (value == 0)
        DeleteTXXXFrame(description);
    else
        SetTXXX(description, std::to_string(value));
}

void TQFDAudioFileID3v2TagClass::SetCOMM(const std::string& description, const std::string& value) {
    if (auto* c = FID3v2Iterator->FindCOMMFrame(description)) {
        c->SetContent(value);
        return;
    }
    FTagList.push_back(std::make_unique<TQFDID3v2CommentField>(description, value, "ENG"));
    FID3v2Iterator->UpdateFieldLinks();
}

void TQFDAudioFileID3v2TagClass::SetUFID(const std::string& owner, const std::string& value) {
    if (auto* u = FID3v2Iterator->FindUFIDFrame(owner)) {
        u->SetContent(value);
        return;
    }
    FTagList.push_back(std::make_unique<TQFDID3v2UFIDField>(owner, value));
    FID3v2Iterator->UpdateFieldLinks();
}

void TQFDAudioFileID3v2TagClass::SetLyrics(const std::string& value) {
    if (auto* u = FID3v2Iterator->USLT(0)) {
        u->SetContent(value);
        return;
    }
    FTagList.push_back(std::make_unique<TQFDID3v2USLTField>("Unsynchronized Lyrics", value, "ENG"));
    FID3v2Iterator->UpdateFieldLinks();
}

void TQFDAudioFileID3v2TagClass::SetContentByKey(std::string_view key, const std::string& value) {
    // The split is at the first colon, so "TXXX:a:b" sets the description "a:b". A key without a
    // colon leaves arg empty, and the branches that take such keys do not use it.
    const size_t colon = key.find(':');
    const std::string arg(colon == std::string_view::npos ? "" : key.substr(colon + 1));
    if (key.starts_with("TXXX:"))
        SetTXXX(arg, value);
    else if (key.starts_with("COMM:"))
        SetCOMM(arg, value);
    else if (key.starts_with("UFID:"))
        SetUFID(arg, value);
    else if (key == "USLT")
        SetLyrics(value);
    else if (H::IsID3v2WebFrame(key))
        SetURLFrame(std::string(key), value);
    else
        SetTextFrame(std::string(key), value);
}

void TQFDAudioFileID3v2TagClass::SetRating(int32_t rating) {
    auto* popm = FID3v2Iterator->FindPOPMFrame("Default");
    if (!popm) {
        popm = new TQFDID3v2POPMField("Default", 0);
        FTagList.emplace_back(popm);
    }
    popm->SetRating(static_cast<uint8_t>(rating));
    // The rating is read from the first popularimeter: put ours first, or the
    // value set would not be the value read.
    auto first = std::find_if(FTagList.begin(), FTagList.end(), [](const auto& f) {
        return dynamic_cast<TQFDID3v2POPMField*>(f.get()) != nullptr;
    });
    auto mine = std::find_if(FTagList.begin(), FTagList.end(),
                             [popm](const auto& f) { return f.get() == popm; });
    // The rotation moves our frame and keeps the order of the rest: with A, X and ours at 0, 1 and
    // 2, the result is ours, A, X. When ours is already first, nothing moves.
    if (first != FTagList.end() && first < mine) std::rotate(first, mine, mine + 1);
    // This must follow the move and come before the loop over the popularimeters below, which goes
    // through the iterator.
    FID3v2Iterator->UpdateFieldLinks();
    DeleteZelvicRatingTXXX();
    if (rating == 0) {
        for (int i = 0; i < FID3v2Iterator->POPMCount(); ++i)
            FID3v2Iterator->POPM(i)->SetRating(0);
        // The comment is blanked only when its whole text is one of these words, whatever the
        // case: "Good" matches, while "good song" does not and stays.
        if (auto* c = FID3v2Iterator->FindCOMMFrame("MusicMatch_Preference")) {
            const std::string v = text::UpperAscii(c->Content());
            for (const char* level :
                 {"EXCELLENT", "VERY GOOD", "GOOD", "FAIR", "POOR", "BAD TASTE"})
                if (v == level) c->SetContent("");
        }
    }
}

} // namespace zelvic
