// Loads arbitrary bytes as a FLAC file through the audio file object, reads
// everything, rewrites its comment (first byte: how it is changed) and loads
// the result: the audio and whatever follows it must come through unchanged.

#include "AudioFileReading.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace zelvic;
using zelvic::fuzz::ReadEverything;
using zelvic::fuzz::Slurp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string path = "/tmp/zelvic-fuzz-flac-" + std::to_string(::getpid()) + ".flac";
    if (!fuzz::Spill(path, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1)))
        return 0;
    TQFDAudioFile f;
    f.LoadFromFile(path);
    ReadEverything(f);
    const TQFDAudioFileFLACFile& flac = f.FLACObject();
    if (flac.Exists()) {
        const std::string before = Slurp(path);
        const auto audio = static_cast<size_t>(flac.RawDataStart());
        TQFDAudioFileVorbisCommentTag& tag = f.VorbisTag();
        if (data[0] & 1) tag.SetContentByKey("TITLE", std::string(size * 4, 't'));
        if (data[0] & 2) tag.ClearAll();
        if (data[0] & 4) tag.SetValuesByKey("ARTIST", {"a", "b"});
        bool saved = false;
        try {
            TQFDAudioFileFLACFile::SaveTag(path, tag);
            saved = true;
        } catch (const EQFDAudioFile&) {
            // Designed: a file that cannot be rewritten safely stays as it was.
            if (Slurp(path) != before) __builtin_trap();
        }
        if (saved) {
            TQFDAudioFile again;
            again.LoadFromFile(path);
            ReadEverything(again);
            const TQFDAudioFileFLACFile& after = again.FLACObject();
            if (!after.Exists() || !after.MetadataComplete()) __builtin_trap();
            const std::string now = Slurp(path);
            if (now.substr(static_cast<size_t>(after.RawDataStart())) != before.substr(audio))
                __builtin_trap();
        }
    }
    std::remove(path.c_str());
    return 0;
}
