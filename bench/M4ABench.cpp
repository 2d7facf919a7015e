// Reading M4A files as adding them to the file list and the info command do:
// stream properties, every item (pictures included) and every common property,
// against TagLib reading the same files in the same run.
//
//   m4a_bench --files DIR [Google Benchmark options]

#include "audiofile/AudioFile.h"
#include "audiofile/FileDescription.h"
#include "bench/PeerBench.h"

#include <string>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/tpropertymap.h>
#include <vector>

namespace {

size_t ReadOurs(const std::string& file) {
    zelvic::TQFDAudioFile f;
    f.LoadFromFile(file);
    const zelvic::TQFDAbstractFile& s = f.ActiveFileClass();
    size_t n = s.Duration() + s.Bitrate() + s.SampleRate() + s.Channels();
    for (const auto& tag : zelvic::DescribeTags(f))
        n += tag.Fields.size();
    const zelvic::TM4ATagIterator& it = *f.M4AIterator();
    for (int i = 0; i < it.APICCount(); ++i)
        n += it.APIC(i).Data.size();
    for (const auto& p : zelvic::DescribeProperties(f))
        n += p.Text ? p.Text->size() : 1;
    return n;
}

size_t ReadTagLib(const std::string& file) {
    TagLib::MP4::File f(file.c_str(), true, TagLib::AudioProperties::Average);
    size_t n = 0;
    if (const auto* s = f.audioProperties())
        n += static_cast<size_t>(s->lengthInMilliseconds() + s->bitrate() + s->sampleRate() +
                                 s->channels());
    const TagLib::MP4::Tag* tag = f.tag();
    if (!tag) return n;
    for (const auto& [key, item] : tag->itemMap()) {
        n += key.size();
        for (const auto& cover : item.toCoverArtList())
            n += cover.data().size();
        for (const auto& text : item.toStringList())
            n += text.size();
        n += static_cast<size_t>(item.toInt() + item.toIntPair().first + item.toBool());
    }
    for (const auto& [key, values] : f.properties())
        for (const auto& v : values)
            n += v.to8Bit(true).size();
    return n;
}

} // namespace

int main(int argc, char** argv) {
    return zelvic::bench::PeerBenchMain(argc, argv, {{"m4a", ".m4a", ReadOurs, ReadTagLib}});
}
