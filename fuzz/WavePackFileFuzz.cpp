// Reads WavPack stream properties from arbitrary bytes; the first byte gives
// the start offset (as the size of an ID3v2 tag would), the next one the size
// of the tags for the bit rate of hybrid files.

#include "audiofile/WavePackFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zelvic;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    TQFDMemoryStream stream(std::string(reinterpret_cast<const char*>(data + 2), size - 2));
    TQFDAudioFileWavePackFile wv;
    wv.LoadFromStream(stream, "", data[0] < 200 ? data[0] : -1);
    wv.RecalculateBitrate(size > data[1] ? size - data[1] : 0);
    volatile size_t sink = wv.Version().size() + wv.ProfileName().size() + wv.Bitrate() +
                           wv.Duration() + wv.SampleRate() + wv.Channels() + wv.BitsPerSample() +
                           static_cast<size_t>(wv.FormatTag());
    (void)sink;
    return 0;
}
