// Walks arbitrary bytes as a WAV file and loads its LIST INFO fields; then
// writes the tag with a new title into memory and checks that what was
// written has one LIST INFO chunk holding the title.

#include "audiofile/wav/WAVFile.h"
#include "audiofile/wav/WavTag.h"
#include "tags/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zelvic;

namespace {

void ReadEverything(const TQFDWavTag& tag) {
    size_t sink = static_cast<size_t>(tag.GetSize());
    for (const auto& p : ListProperties(*tag.PropertyGetter()))
        sink += p.Text.size();
    for (const auto& f : tag.TagList())
        sink += f->ToString().size() + f->ToXML().size();
    volatile size_t keep = sink;
    (void)keep;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TQFDMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    TQFDWAVFile wav;
    wav.LoadFromStream(stream, "fuzz.wav", 0);
    TQFDWavTag tag;
    tag.LoadInfoChunks(stream, wav.InfoChunks());
    ReadEverything(tag);
    if (!wav.Valid()) return 0;

    const std::string title = "title " + std::to_string(size);
    tag.SetContentByKey("INAM", title);
    TQFDMemoryStream out;
    TQFDWAVFile::Rewrite(stream, "fuzz.wav", &tag, out);

    TQFDWAVFile again;
    again.LoadFromStream(out, "again.wav", 0);
    if (!again.Valid() || again.InfoChunks().size() != 1) std::abort();
    TQFDWavTag back;
    back.LoadInfoChunks(out, again.InfoChunks());
    ReadEverything(back);
    if (back.PropertyGetter()->GetText(pTitle) != title) std::abort();

    TQFDMemoryStream deleted;
    TQFDWAVFile::Rewrite(stream, "fuzz.wav", nullptr, deleted);
    TQFDWAVFile without;
    without.LoadFromStream(deleted, "deleted.wav", 0);
    if (!without.InfoChunks().empty()) std::abort();
    return 0;
}
