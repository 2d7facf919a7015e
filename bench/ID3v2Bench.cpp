// Reading the ID3v2 tags of a folder of MPEG files, against TagLib reading the
// same files in the same run: every frame (pictures included), then every
// property through the tag's property interface.
//
//   id3v2_bench --files DIR [Google Benchmark options]

#include "bench/PeerBench.h"
#include "tags/PropertyList.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"

#include <string>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <vector>

namespace {

size_t ReadOurs(const std::string& file) {
    zelvic::TQFDAudioFileID3v2TagClass tag;
    tag.ID3v2TagModes.Include(zelvic::tmCompatible);
    tag.LoadFromFile(file);
    size_t n = tag.TagList().size();
    for (int i = 0; i < tag.Iterator()->APICCount(); ++i)
        n += tag.Iterator()->APIC(i)->PictureSize();
    for (const auto& p : zelvic::ListProperties(*tag.Getter()))
        n += p.Text.size();
    return n;
}

size_t ReadTagLib(const std::string& file) {
    TagLib::MPEG::File f(file.c_str(), false);
    TagLib::ID3v2::Tag* tag = f.ID3v2Tag();
    if (!tag) return 0;
    size_t n = 0;
    for (const TagLib::ID3v2::Frame* frame : tag->frameList()) {
        if (const auto* pic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame))
            n += pic->picture().size();
        else
            n += frame->toString().size();
    }
    const TagLib::PropertyMap props = tag->properties();
    for (const auto& [key, values] : props)
        for (const auto& v : values)
            n += v.to8Bit(true).size();
    return n;
}

} // namespace

int main(int argc, char** argv) {
    return zelvic::bench::PeerBenchMain(argc, argv, {{"mp3", ".mp3", ReadOurs, ReadTagLib}});
}
