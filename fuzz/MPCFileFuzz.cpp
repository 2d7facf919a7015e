// Reads Musepack stream properties from arbitrary bytes; the first byte gives
// the start offset (as the size of an ID3v2 tag would), the next ones the tag
// sizes of the bit rate recomputation.

#include "audiofile/MPCFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zelvic;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    TQFDMemoryStream stream(std::string(reinterpret_cast<const char*>(data + 4), size - 4));
    TQFDAudioFileMPCFile mpc;
    mpc.LoadFromStream(stream, "", data[0] < 200 ? data[0] : -1);
    mpc.RecalcualteBitrate(data[1], data[2] * 97u, data[3] & 1 ? 128 : 0);
    volatile size_t sink = mpc.Version().size() + mpc.ProfileName().size() + mpc.Bitrate() +
                           mpc.Duration() + mpc.SampleRate() + mpc.Channels() + mpc.FrameCount() +
                           static_cast<size_t>(mpc.APStart() + mpc.APEnd());
    (void)sink;
    return 0;
}
