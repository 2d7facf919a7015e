// Loads arbitrary bytes as a file through the audio file object, under an
// extension chosen by the first byte, and reads everything it offers.

#include "audiofile/AudioFile.h"
#include "audiofile/FileDescription.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace zelvic;

namespace {

constexpr const char* kExtensions[] = {".mp3", ".mp2", ".flac", ".mpc",  ".ape", ".wv",  ".aac",
                                       ".ogg", ".m4a", ".wav",  ".id32", ".l3",  ".wma", ".bin"};

void ReadEverything(const TQFDAudioFile& f) {
    size_t sink = f.AudioStartPosition() + f.AudioEndPosition() + f.AudioDataSize();
    const TQFDAbstractFile& s = f.ActiveFileClass();
    sink += s.Bitrate() + s.Duration() + s.Version().size() + s.FileSize();
    for (const auto& p : DescribeProperties(f))
        sink += p.Name.size() + (p.Text ? p.Text->size() : 0);
    for (const auto& t : DescribeTags(f))
        sink += t.Fields.size();
    volatile size_t keep = sink;
    (void)keep;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string base = "/tmp/zelvic-fuzz-audiofile-" + std::to_string(::getpid());
    const std::string path = base + kExtensions[data[0] % std::size(kExtensions)];
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, out);
        std::fclose(out);
    } else {
        return 0;
    }
    TQFDAudioFile f;
    try {
        f.LoadFromFile(path, data[0] & 0x80);
    } catch (const EQFDAudioFile&) {
        // ID3v2 frames that cannot be decoded: designed to raise.
    }
    ReadEverything(f);
    try {
        f.LoadFilePropertiesFromFile(path);
    } catch (const EQFDAudioFile&) {
    }
    ReadEverything(f);
    f.RemapTagContentsToID3v2();
    f.CopyID3v1ToID3v2(true);
    ReadEverything(f);
    std::remove(path.c_str());
    return 0;
}
