// Loads arbitrary bytes as a file through the audio file object, under an
// extension chosen by the first byte, and reads everything it offers.

#include "AudioFileReading.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace zelvic;

namespace {

constexpr const char* kExtensions[] = {".mp3", ".mp2", ".flac", ".mpc",  ".ape", ".wv",  ".aac",
                                       ".ogg", ".m4a", ".wav",  ".id32", ".l3",  ".wma", ".bin"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string base = "/tmp/zelvic-fuzz-audiofile-" + std::to_string(::getpid());
    const std::string path = base + kExtensions[data[0] % std::size(kExtensions)];
    if (!fuzz::Spill(path, {reinterpret_cast<const char*>(data + 1), size - 1})) return 0;
    TQFDAudioFile f;
    try {
        f.LoadFromFile(path, data[0] & 0x80);
    } catch (const EQFDAudioFile&) {
        // ID3v2 frames that cannot be decoded: designed to raise.
    }
    fuzz::ReadEverything(f);
    try {
        f.LoadFilePropertiesFromFile(path);
    } catch (const EQFDAudioFile&) {
    }
    fuzz::ReadEverything(f);
    f.RemapTagContentsToID3v2();
    f.CopyID3v1ToID3v2(true);
    fuzz::ReadEverything(f);
    std::remove(path.c_str());
    return 0;
}
