// Loads an ID3v2 tag from arbitrary bytes, reads every property, saves the tag
// and loads what was saved.

#include "tags/PropertyList.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tags/id3v2/frames/ID3v2BaseTagField.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zelvic;

namespace {

void ReadEverything(const TQFDAudioFileID3v2TagClass& tag) {
    size_t sink = 0;
    for (const auto& p : ListProperties(*tag.Getter()))
        sink += p.Text.size();
    for (const auto& f : tag.TagList())
        sink += f->ToString().size() + f->ToXML().size();
    volatile size_t keep = sink;
    (void)keep;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TQFDAudioFileID3v2TagClass tag;
    tag.ID3v2TagModes.Include(tmCompatible);
    // The last byte picks the reading and writing modes.
    if (size > 0) {
        const uint8_t m = data[size - 1];
        tag.FastDecoding = m & 1;
        if (m & 2) tag.ID3v2TagModes.Include(tmSaveID3v24);
        if (m & 4) tag.ID3v2TagModes.Include(tmSaveUnicode);
        if (m & 8) tag.ID3v2TagModes.Include(tmNoFrameConversion);
        if (m & 16) tag.ID3v2TagModes.Exclude(tmCompatible);
        if (m & 32) tag.ID3v2TagModes.Include(tmSaveOnlyDifferingSO);
    }
    try {
        TQFDMemoryStream in(bytes);
        tag.LoadFromStream(in, "fuzz", 0, TSeekOrigin::soBeginning);
    } catch (const EQFDAudioFile&) {
        // A damaged tag: what was read before the damage is still there.
    }
    ReadEverything(tag);
    TQFDMemoryStream out;
    tag.SaveToStream(out);

    // What we write must load again without error.
    TQFDAudioFileID3v2TagClass again;
    TQFDMemoryStream saved(out.Data());
    again.LoadFromStream(saved, "saved", 0, TSeekOrigin::soBeginning);
    ReadEverything(again);
    return 0;
}
