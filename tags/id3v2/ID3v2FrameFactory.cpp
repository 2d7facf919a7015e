/*
 * Maps a frame identifier to the class that holds the frame, the iterator list it joins and the
 * limits for accepting it. ID3v2FrameTypeOf searches the table first and then falls back to one
 * shared entry for text frames and one for URL frames. The entries carry a function pointer,
 * through which the caller creates the empty frame.
 */
#include "tags/id3v2/ID3v2FrameFactory.h"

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

namespace zelvic {

namespace {

using K = TID3v2FrameKind;

// The unused tag size keeps the signature equal to MakeComment, so both fit the same function
// pointer.
template <typename F>
std::unique_ptr<TQFDID3v2BaseTagField> Make(const TID3v2FrameHeader& h, int64_t) {
    return std::make_unique<F>(h, "");
}

std::unique_ptr<TQFDID3v2BaseTagField> MakeComment(const TID3v2FrameHeader& h, int64_t tagSize) {
    auto c = std::make_unique<TQFDID3v2CommentField>(h, "");
    c->SetTagSize(tagSize);
    return c;
}

constexpr auto kRaw = &Make<TQFDID3v2UndefinedField>;

// Omitted trailing members take their defaults: no minimum size, and empty frames are kept. A
// nullopt index means the frame joins no list.
constexpr TID3v2FrameType kTypes[] = {
    // A picture needs its encoding, MIME type, type byte and some data.
    {"APIC", &Make<TQFDID3v2AttachedPictureField>, K::APIC, 33, true},
    {"COMM", &MakeComment, K::COMM, 0, true},
    {"TXXX", &Make<TQFDID3v2TXXXWXXXField>, K::TXXX},
    {"WXXX", &Make<TQFDID3v2TXXXWXXXField>, K::WXXX},
    {"USLT", &Make<TQFDID3v2USLTField>, K::USLT},
    {"POPM", &Make<TQFDID3v2POPMField>, K::POPM},
    {"UFID", &Make<TQFDID3v2UFIDField>, K::UFID},
    {"PCNT", &Make<TQFDID3v2PCNTField>, std::nullopt},
    // Kept as they are, each in its own list.
    {"AENC", kRaw, K::AENC},
    {"ASPI", kRaw, K::ASPI},
    {"COMR", kRaw, K::COMR},
    {"ENCR", kRaw, K::ENCR},
    {"EQU2", kRaw, K::EQU2},
    {"GEOB", kRaw, K::GEOB},
    {"GRID", kRaw, K::GRID},
    {"LINK", kRaw, K::LINK},
    {"PRIV", kRaw, K::PRIV},
    {"SEEK", kRaw, K::SEEK},
    {"SIGN", kRaw, K::SIGN},
    {"SYLT", kRaw, K::SYLT},
    {"USER", kRaw, K::USER},
};

// The Key is empty because the entry serves a whole family; the real identifier is in the frame
// header passed to Make.
constexpr TID3v2FrameType kText{"", &Make<TQFDID3v2TextField>, std::nullopt};
constexpr TID3v2FrameType kURL{"", &Make<TQFDID3v2WebField>, std::nullopt};

} // namespace

const TID3v2FrameType* ID3v2FrameTypeOf(std::string_view key) {
    // Exact keys go first so that TXXX and WXXX get their own class instead of the general text or
    // URL one. The result points to static data and must not be freed.
    for (const TID3v2FrameType& t : kTypes)
        if (t.Key == key) return &t;
    if (TID3v2TagHelper::IsID3v2TextFrame(key)) return &kText;
    if (TID3v2TagHelper::IsID3v2WebFrame(key)) return &kURL;
    return nullptr;
}

} // namespace zelvic
