// Reads Monkey's Audio stream properties from arbitrary bytes; the first byte
// gives the start offset, the next ones the tag sizes of the bit rate
// recomputation.

#include "audiofile/MonkeyFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zelvic;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    TQFDMemoryStream stream(std::string(reinterpret_cast<const char*>(data + 4), size - 4));
    TQFDAudioFileMonkeyFile ape;
    ape.LoadFromStream(stream, "", data[0] < 200 ? data[0] : -1);
    ape.RecalcualteBitrate(data[1], data[2] * 97u, data[3] & 1 ? 128 : 0);
    volatile size_t sink = ape.Version().size() + ape.ProfileName().size() + ape.Bitrate() +
                           ape.Duration() + ape.SampleRate() + ape.Channels() +
                           ape.BitsPerSample() + static_cast<size_t>(ape.PeakLevelRatio());
    (void)sink;
    return 0;
}
