// Reads an APEv2 tag from arbitrary bytes (ending at the end of the data or
// 128 bytes before it), writes it and reads what was written.

#include "tags/apev2/APEv2Tag.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zelvic;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int64_t end = (data[0] & 1) ? -128 : 0;
    TQFDMemoryStream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    TQFDAPEv2Tag tag;
    tag.LoadFromStream(in, "", end, TSeekOrigin::soEnd);
    if (tag.Exists() &&
        (tag.OffsetInStream() < 0 || tag.OffsetInStream() + tag.SizeOnDisc() > in.GetSize()))
        std::abort();
    const auto& g = *tag.PropertyGetter();
    volatile size_t sink = 0;
    for (const TPropertyDef& p : kProperties)
        sink = sink + g.GetText(p.Id).size() + static_cast<size_t>(g.GetNumber(p.Id)) +
               static_cast<size_t>(g.GetDate(p.Id).Year);
    for (const auto& f : tag.TagList())
        sink = sink + f->ToString().size() + f->ToXML().size() + f->Info().Key.size();
    sink = sink + static_cast<size_t>(tag.GetTrack().Total + tag.GetCD().Current);
    (void)sink;

    size_t written = 0;
    for (const auto& f : tag.TagList())
        written += f->Exists() ? 1 : 0;
    std::string saved;
    try {
        saved = tag.Render();
    } catch (const EQFDAudioFile&) {
        // Keys other readers would not take are refused, not written.
        return 0;
    }
    TQFDMemoryStream back(saved);
    TQFDAPEv2Tag again;
    again.LoadFromStream(back, "", 0, TSeekOrigin::soEnd);
    if (!again.Exists() || again.SizeOnDisc() != static_cast<int64_t>(saved.size()) ||
        again.TagList().size() != written)
        std::abort();
    return 0;
}
