// Loads a Vorbis comment body (first byte odd: an Ogg comment packet, pictures
// in base64 fields) from arbitrary bytes, reads every property and field,
// changes it, saves it and loads what was saved.

#include "tags/PropertyList.h"
#include "tags/vorbis/VorbisCommentTag.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zelvic;

namespace {

void ReadEverything(const TQFDAudioFileVorbisCommentTag& tag) {
    size_t sink = tag.VendorName.size() + static_cast<size_t>(tag.GetSize());
    for (const auto& p : ListProperties(*tag.Getter()))
        sink += p.Text.size();
    for (const auto& f : tag.TagList())
        sink += f->ToString().size() + f->ToXML().size() + f->Info().Key.size();
    for (int i = 0; i < tag.Iterator()->RatingCount(); ++i)
        sink += static_cast<size_t>(tag.Iterator()->Rating(i).Rating);
    volatile size_t keep = sink;
    (void)keep;
}

void Load(TQFDAudioFileVorbisCommentTag& tag, const std::string& bytes, bool ogg) {
    if (ogg) {
        tag.LoadFromPacket(bytes, "fuzz", 0);
    } else {
        TQFDMemoryStream in(bytes);
        tag.LoadFromStream(in, "fuzz", 0, TSeekOrigin::soBeginning);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool ogg = data[0] & 1;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    TQFDAudioFileVorbisCommentTag tag;
    Load(tag, bytes, ogg);
    ReadEverything(tag);
    if (tag.IsErrorFile) return 0;
    if (data[0] & 2) tag.SetContentByKey("Q9_RATING", tag.GetContentByKey("RATING"));
    if (data[0] & 4) tag.ClearVorbisTag(true);

    TQFDMemoryStream out;
    tag.SaveToStream(out);
    if (static_cast<int64_t>(out.Data().size()) != tag.GetSize() + (ogg ? 7 : 0)) __builtin_trap();
    // What we write loads again whole.
    TQFDAudioFileVorbisCommentTag again;
    Load(again, out.Data(), ogg);
    if (again.LostFields) __builtin_trap();
    ReadEverything(again);
    return 0;
}
