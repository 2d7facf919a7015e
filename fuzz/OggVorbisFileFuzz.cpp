// Loads arbitrary bytes as an Ogg Vorbis file through the audio file object,
// reads everything, rewrites its comment header (first byte: whether page
// checksums are set right first, so that the rewrite is reached, and how the
// comment is changed) and loads the result.

#include "AudioFileReading.h"
#include "tags/ogg/OggPage.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace zelvic;
using zelvic::fuzz::ReadEverything;
using zelvic::fuzz::Slurp;

namespace {

// Sets the checksum of every page that follows the one before it.
void SetChecksums(std::string& bytes) {
    for (size_t pos = 0; pos < bytes.size();) {
        TOggPageHeader h;
        if (!ParseOggPageHeader(std::string_view(bytes).substr(pos), h) ||
            pos + h.PageSize() > bytes.size())
            break;
        std::string page = bytes.substr(pos, h.PageSize());
        SetOggPageNumber(page, h.PageNumber);
        bytes.replace(pos, page.size(), page);
        pos += h.PageSize();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string path = "/tmp/zelvic-fuzz-ogg-" + std::to_string(::getpid()) + ".ogg";
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) SetChecksums(bytes);
    if (!fuzz::Spill(path, bytes)) return 0;
    TQFDAudioFile f;
    f.LoadFromFile(path);
    ReadEverything(f);
    if (f.OGGObject().Exists()) {
        TQFDAudioFileVorbisCommentTag& tag = f.VorbisTag();
        // Long enough to need pages of its own, or gone.
        if (data[0] & 2) tag.SetContentByKey("LYRICS", std::string(70000, 'l'));
        if (data[0] & 4) tag.ClearAll();
        if (data[0] & 8) tag.SetValuesByKey("ARTIST", {"a", "b"});
        bool saved = false;
        try {
            TQFDAudioFileOGGVorbisFile::SaveTag(path, tag);
            saved = true;
        } catch (const EQFDAudioFile&) {
            // Designed: a file that cannot be rewritten safely stays as it was.
            if (Slurp(path) != bytes) __builtin_trap();
        }
        if (saved) {
            TQFDAudioFile again;
            again.LoadFromFile(path);
            ReadEverything(again);
            if (!again.OGGObject().Exists() || again.OGGObject().VorbisCommentsOffset() < 0)
                __builtin_trap();
        }
    }
    std::remove(path.c_str());
    return 0;
}
