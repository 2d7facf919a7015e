// Walks arbitrary bytes as an MP4 file and loads its tag; then writes a new
// title the way the writer does (in place or rebuilt) into memory and checks
// that what was written walks whole and holds the title.

#include "audiofile/mp4/M4AFile.h"
#include "audiofile/mp4/M4ATag.h"
#include "audiofile/mp4/M4AWriter.h"
#include "audiofile/mp4/fields/M4APictureContainerAtom.h"
#include "tags/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zelvic;

namespace {

void ReadEverything(const TM4ATag& tag) {
    size_t sink = 0;
    for (const auto& p : ListProperties(*tag.Getter()))
        sink += p.Text.size();
    for (const auto& f : tag.TagList())
        sink += f->ToString().size() + f->ToXML().size() + f->Info().Key.size();
    for (int i = 0; i < tag.Iterator()->APICCount(); ++i)
        sink += tag.Iterator()->APIC(i).Data.size();
    volatile size_t keep = sink;
    (void)keep;
}

void LoadTag(TQFDStream& stream, const TM4AFile& file, TM4ATag& tag) {
    if (const TM4AAtom* meta = file.MetaAtom())
        tag.LoadFromStream(stream, "fuzz.m4a", static_cast<int64_t>(meta->Offset() + 8),
                           TSeekOrigin::soBeginning);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TQFDMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    TM4AFile file;
    file.SetLoadSTCO(true);
    file.LoadFromStream(stream, "fuzz.m4a", 0);
    TM4ATag tag;
    LoadTag(stream, file, tag);
    ReadEverything(tag);

    // A title that sometimes fits the old tag's room and sometimes not.
    const std::string title(1 + size % 3000, 't');
    tag.PrepareForSave();
    tag.SetContentByKey("©nam", title);
    TM4AEdit edit;
    try {
        edit = TM4AWriter::Plan(stream, "fuzz.m4a", tag);
    } catch (const EQFDAudioFile&) {
        // Refused: no MP4, damaged, fragmented, or offsets beyond 32 bits.
        return 0;
    }
    TQFDMemoryStream out;
    TM4AWriter::Apply(stream, edit, out);
    if (edit.InPlace && out.Data().size() != size) std::abort();

    TM4AFile again;
    again.SetLoadSTCO(true);
    again.LoadFromStream(out, "again.m4a", 0);
    if (!again.Damage().empty() || !again.MetaAtom()) std::abort();
    TM4ATag back;
    LoadTag(out, again, back);
    ReadEverything(back);
    if (back.Getter()->GetText(pTitle) != title) std::abort();
    // Every chunk offset table is still there, entry for entry.
    if (again.ChunkOffsetTables().size() != file.ChunkOffsetTables().size()) std::abort();
    for (size_t i = 0; i < file.ChunkOffsetTables().size(); ++i)
        if (again.ChunkOffsetTables()[i].ChunkList().size() !=
            file.ChunkOffsetTables()[i].ChunkList().size())
            std::abort();
    return 0;
}
