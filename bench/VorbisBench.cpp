// Reading FLAC and Ogg Vorbis files as the file list does (the audio file
// object: stream properties, every comment field, every picture, every common
// property), against TagLib reading the same fields, pictures, properties and
// audio properties of the same files in the same run.
//
//   vorbis_bench --files DIR [Google Benchmark options]   (DIR from make_vorbis_files.py)

#include "audiofile/AudioFile.h"
#include "audiofile/FileDescription.h"
#include "bench/PeerBench.h"

#include <string>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

namespace {

size_t ReadOurs(const std::string& file) {
    zelvic::TQFDAudioFile f;
    f.LoadFromFile(file);
    const zelvic::TQFDAbstractFile& s = f.ActiveFileClass();
    size_t n = s.Duration() + s.Bitrate() + s.SampleRate() + s.Channels();
    for (const auto* field : f.VorbisTag().Fields())
        n += field->Key().size() + field->Content().size();
    const zelvic::TVorbisCommentTagIterator* it = f.VorbisCommentIterator();
    for (int i = 0; i < it->APICCount(); ++i)
        n += it->APIC(i)->PictureSize() + it->APIC(i)->MIMEType().size();
    for (const zelvic::TPropertyInfo& p : zelvic::DescribeProperties(f))
        n += p.Text ? p.Text->size() : 1;
    return n;
}

size_t ReadXiph(TagLib::Ogg::XiphComment* tag, const TagLib::List<TagLib::FLAC::Picture*>& pics,
                const TagLib::AudioProperties* p) {
    size_t n = 0;
    if (p)
        n += static_cast<size_t>(p->lengthInSeconds() + p->bitrate() + p->sampleRate() +
                                 p->channels());
    if (tag) {
        for (const auto& [key, values] : tag->fieldListMap())
            for (const auto& v : values)
                n += key.size() + v.to8Bit(true).size();
        const TagLib::PropertyMap props = tag->properties();
        for (const auto& [key, values] : props)
            for (const auto& v : values)
                n += v.to8Bit(true).size();
    }
    for (const TagLib::FLAC::Picture* pic : pics)
        n += pic->data().size() + pic->mimeType().size();
    return n;
}

size_t ReadTagLibFLAC(const std::string& file) {
    TagLib::FLAC::File f(file.c_str(), true);
    return ReadXiph(f.xiphComment(), f.pictureList(), f.audioProperties());
}

size_t ReadTagLibOgg(const std::string& file) {
    TagLib::Ogg::Vorbis::File f(file.c_str(), true);
    TagLib::Ogg::XiphComment* tag = f.tag();
    return ReadXiph(tag, tag ? tag->pictureList() : TagLib::List<TagLib::FLAC::Picture*>(),
                    f.audioProperties());
}

} // namespace

int main(int argc, char** argv) {
    return zelvic::bench::PeerBenchMain(
        argc, argv,
        {{"flac", ".flac", ReadOurs, ReadTagLibFLAC}, {"ogg", ".ogg", ReadOurs, ReadTagLibOgg}});
}
