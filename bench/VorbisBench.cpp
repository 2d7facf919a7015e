// Reading FLAC and Ogg Vorbis files as the file list does (the audio file
// object: stream properties, every comment field, every picture, every common
// property), against TagLib reading the same fields, pictures, properties and
// audio properties of the same files in the same run.
//
//   vorbis_bench --files DIR [Google Benchmark options]   (DIR from make_vorbis_files.py)

#include "audiofile/AudioFile.h"
#include "audiofile/FileDescription.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>
#include <vector>

namespace {

std::vector<std::string> gFLAC, gOgg;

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

template <size_t (*Read)(const std::string&)>
void Run(benchmark::State& state, const std::vector<std::string>& files) {
    for (auto _ : state)
        for (const auto& f : files)
            benchmark::DoNotOptimize(Read(f));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}

void BM_Zelvic_FLAC(benchmark::State& s) {
    Run<ReadOurs>(s, gFLAC);
}
void BM_TagLib_FLAC(benchmark::State& s) {
    Run<ReadTagLibFLAC>(s, gFLAC);
}
void BM_Zelvic_Ogg(benchmark::State& s) {
    Run<ReadOurs>(s, gOgg);
}
void BM_TagLib_Ogg(benchmark::State& s) {
    Run<ReadTagLibOgg>(s, gOgg);
}

} // namespace

BENCHMARK(BM_Zelvic_FLAC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagLib_FLAC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zelvic_Ogg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagLib_Ogg)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc)
            dir = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    if (dir.empty()) {
        std::cerr << "usage: vorbis_bench --files DIR [benchmark options]\n";
        return 2;
    }
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.path().extension() == ".flac") gFLAC.push_back(e.path().string());
        if (e.path().extension() == ".ogg") gOgg.push_back(e.path().string());
    }
    std::sort(gFLAC.begin(), gFLAC.end());
    std::sort(gOgg.begin(), gOgg.end());
    std::cerr << gFLAC.size() << " FLAC files, " << gOgg.size() << " Ogg files\n";
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
