// Reads WMA stream properties and the ASF tag from arbitrary bytes: the header
// walk of the stream-property reader, the attributes as tag fields and every
// property the tag answers.

#include "audiofile/WMAFile.h"
#include "tags/PropertyList.h"
#include "tags/asf/ASFTag.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zelvic;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TQFDMemoryStream stream(bytes);
    TQFDAudioFileWMAFile wma;
    wma.LoadFromStream(stream, "fuzz.wma", 0);
    size_t sink = wma.Duration() + wma.Bitrate() + wma.SampleRate() + wma.Channels() +
                  wma.Version().size() + wma.ProfileName().size() + wma.Valid() + wma.IsVBR() +
                  wma.Reader().FCodecDescription.size() + wma.Reader().FStreamType.size();

    TQFDAudioFileASFTag tag;
    tag.LoadFromStream(stream, "fuzz.wma");
    for (const auto& p : ListProperties(*tag.PropertyGetter()))
        sink += p.Text.size();
    for (const auto& f : tag.TagList()) {
        const TTagFieldInfo info = f->Info();
        sink += f->ToString().size() + f->ToXML().size() + info.Key.size() +
                (info.Content ? info.Content->size() : 0);
    }
    sink += static_cast<size_t>(tag.Iterator()->APICCount() + tag.Iterator()->TXXXCount());
    volatile size_t keep = sink;
    (void)keep;
    return 0;
}
