// Reads MPEG stream properties from arbitrary bytes; the first two bytes give
// the start offset (as the size of an ID3v2 tag would).

#include "audiofile/MPEGFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zelvic;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t offset = (data[0] << 8 | data[1]) - 64;
    TQFDMemoryStream stream(std::string(reinterpret_cast<const char*>(data + 2), size - 2));
    TQFDAudioFileMPEGFile mpeg;
    mpeg.LoadFromStream(stream, "", offset);
    volatile size_t sink = mpeg.Version().size() + mpeg.ProfileName().size() + mpeg.Bitrate() +
                           mpeg.Duration() + mpeg.SampleRate() + mpeg.IsVBR();
    (void)sink;
    return 0;
}
