// Loading 2,000 tagged WMA files with their stream properties, every attribute
// (pictures included) and every common property, against TagLib reading the
// same files the same way in the same run.
//
//   bench_load_wma --files DIR [Google Benchmark options]
//   (bench/run_wma.sh makes the files and prints the ratio)

#include "audiofile/AudioFile.h"
#include "bench/PeerBench.h"
#include "tags/PropertyList.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/tpropertymap.h>
#include <vector>

namespace fs = std::filesystem;
using namespace zelvic;

namespace {

// The sum mixes durations, rates and lengths and means nothing as a size; adding the values makes
// sure they are really fetched. ReadTagLib adds up partly different things, so the two sums need
// not agree.
size_t ReadOurs(const std::string& name) {
    TQFDAudioFile f;
    f.LoadFromFile(name);
    const TQFDAbstractFile& s = f.ActiveFileClass();
    size_t n = s.Duration() + s.Bitrate() + s.SampleRate() + s.Channels();
    for (const auto& field : f.ASFTag().TagList())
        n += field->ContentText().size();
    // The loop above adds only the text of a field, so the image bytes are counted here.
    const TWMATagIterator* pictures = f.ASFIterator();
    for (int i = 0; i < pictures->APICCount(); ++i)
        n += pictures->APIC(i)->PictureSize();
    for (const auto& p : ListProperties(*f.ASFTag().PropertyGetter()))
        n += p.Text.size();
    return n;
}

size_t ReadTagLib(const std::string& name) {
    TagLib::ASF::File f(name.c_str(), true, TagLib::AudioProperties::Average);
    size_t n = 0;
    if (const auto* p = f.audioProperties())
        n += static_cast<size_t>(p->lengthInSeconds() + p->bitrate() + p->sampleRate() +
                                 p->channels());
    TagLib::ASF::Tag* tag = f.tag();
    // The stream properties are already in n and still count for a file without a tag.
    if (!tag) return n;
    for (const auto& [key, attributes] : tag->attributeListMap()) {
        for (const TagLib::ASF::Attribute& a : attributes) {
            switch (a.type()) {
            case TagLib::ASF::Attribute::UnicodeType:
                n += a.toString().size();
                break;
            case TagLib::ASF::Attribute::BytesType:
                // A picture attribute is parsed down to its image data, the counterpart of
                // PictureSize in ReadOurs; other binary values count whole.
                n += key == "WM/Picture" ? a.toPicture().picture().size() : a.toByteVector().size();
                break;
            default:
                // Numbers have no length, so the value itself is added.
                n += static_cast<size_t>(a.toULongLong());
                break;
            }
        }
    }
    // A second pass through the property interface, the counterpart of ListProperties in ReadOurs;
    // texts already counted as attributes can be added again.
    for (const auto& [key, values] : tag->properties())
        for (const auto& v : values)
            n += v.size();
    return n;
}

} // namespace

int main(int argc, char** argv) {
    return zelvic::bench::PeerBenchMain(argc, argv, {{"wma", ".wma", ReadOurs, ReadTagLib}});
}
