// Reads raw AAC stream properties (ADIF or ADTS) from arbitrary bytes; the
// first byte gives the size of the tags behind the audio.

#include "audiofile/AACFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zelvic;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    TQFDMemoryStream stream(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    TQFDAACFile aac;
    aac.LoadFromStream(stream, "", 0);
    aac.RecalculateDuration(size - 1 > data[0] ? size - 1 - data[0] : 0);
    volatile size_t sink = aac.Version().size() + aac.ProfileName().size() + aac.Bitrate() +
                           aac.Duration() + aac.SampleRate() + aac.Channels() + aac.TotalFrames() +
                           aac.IsVBR();
    (void)sink;
    return 0;
}
