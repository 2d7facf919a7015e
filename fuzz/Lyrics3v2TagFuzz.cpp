// Reads a Lyrics3v2 tag from arbitrary bytes (ending at the end of the data or
// 128 bytes before it), writes it and reads what was written.

#include "tags/lyrics3/Lyrics3v2Tag.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zelvic;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int64_t end = (data[0] & 1) ? -128 : 0;
    TQFDMemoryStream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    TQFDLyrics3v2Tag tag;
    tag.LoadFromStream(in, "", end, TSeekOrigin::soEnd);
    if (tag.Exists() &&
        (tag.OffsetInStream() < 0 || tag.OffsetInStream() + tag.GetSize() > in.GetSize()))
        std::abort();
    const auto& g = *tag.PropertyGetter();
    volatile size_t sink =
        g.GetText(pTitle).size() + g.GetText(pLyrics).size() + g.GetText(pComment).size();
    for (const auto& f : tag.TagList())
        sink = sink + f->ToString().size() + f->ToXML().size();
    (void)sink;

    std::string saved;
    try {
        saved = tag.Render();
    } catch (const EQFDAudioFile&) {
        // Fields that together outgrow the six-digit size are refused, not written.
        return 0;
    }
    TQFDMemoryStream back(saved);
    TQFDLyrics3v2Tag again;
    again.LoadFromStream(back, "", 0, TSeekOrigin::soEnd);
    if (!again.Exists() || again.GetSize() != static_cast<int64_t>(saved.size())) std::abort();
    return 0;
}
