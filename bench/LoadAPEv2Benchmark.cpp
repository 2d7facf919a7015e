// Loading 2,000 Musepack and 2,000 WavPack files with APEv2 tags: the stream
// properties, every item and picture, and the common properties, against
// TagLib reading the same files in the same run.
//
//   bench_load_apev2 --files DIR [Google Benchmark options]
//   (DIR holds mpc/ and wv/ as bench/make_apev2_files.py writes them)

#include "audiofile/AudioFile.h"
#include "audiofile/FileDescription.h"
#include "bench/PeerBench.h"

#include <string>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/mpcfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavpackfile.h>

using namespace zelvic;

namespace {

size_t ReadOurs(const std::string& name) {
    TQFDAudioFile f;
    f.LoadFromFile(name);
    const TQFDAbstractFile& s = f.ActiveFileClass();
    size_t n = s.Duration() + s.Bitrate() + s.SampleRate() + s.Channels();
    for (const auto& field : f.APEv2Tag().TagList()) {
        const TTagFieldInfo info = field->Info();
        n +=
            info.Key.size() + (info.Content ? info.Content->size() : 0) + info.ByteSize.value_or(0);
    }
    for (int i = 0; i < f.APEv2Iterator()->APICCount(); ++i)
        n += f.APEv2Iterator()->APIC(i)->Data().size();
    for (const TPropertyInfo& p : DescribeProperties(f))
        n += p.Name.size() + (p.Text ? p.Text->size() : 0);
    return n;
}

template <typename File> size_t ReadTagLib(const std::string& name) {
    File f(name.c_str(), true, TagLib::AudioProperties::Average);
    size_t n = 0;
    if (const auto* p = f.audioProperties())
        n += static_cast<size_t>(p->lengthInSeconds() + p->bitrate() + p->sampleRate() +
                                 p->channels());
    if (TagLib::APE::Tag* tag = f.APETag()) {
        for (const auto& [key, item] : tag->itemListMap()) {
            n += key.size();
            if (item.type() == TagLib::APE::Item::Binary)
                n += item.binaryData().size();
            else
                for (const auto& v : item.values())
                    n += v.to8Bit(true).size();
        }
        for (const auto& [key, values] : tag->properties())
            for (const auto& v : values)
                n += key.size() + v.to8Bit(true).size();
    }
    return n;
}

} // namespace

int main(int argc, char** argv) {
    return bench::PeerBenchMain(argc, argv,
                                {{"mpc", ".mpc", ReadOurs, ReadTagLib<TagLib::MPC::File>},
                                 {"wv", ".wv", ReadOurs, ReadTagLib<TagLib::WavPack::File>}});
}
