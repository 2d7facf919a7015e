// Reading the ID3v2 tags of a folder of MPEG files, against TagLib reading the
// same files in the same run: every frame (pictures included), then every
// property through the tag's property interface.
//
//   id3v2_bench --files DIR [Google Benchmark options]

#include "tags/PropertyList.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tags/id3v2/frames/ID3v2AttachedPictureField.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <vector>

namespace {

std::vector<std::string> gFiles;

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

void BM_Zelvic(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& f : gFiles)
            benchmark::DoNotOptimize(ReadOurs(f));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(gFiles.size()));
}

void BM_TagLib(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& f : gFiles)
            benchmark::DoNotOptimize(ReadTagLib(f));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(gFiles.size()));
}

} // namespace

BENCHMARK(BM_Zelvic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagLib)->Unit(benchmark::kMillisecond);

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
        std::cerr << "usage: id3v2_bench --files DIR [benchmark options]\n";
        return 2;
    }
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".mp3") gFiles.push_back(e.path().string());
    std::sort(gFiles.begin(), gFiles.end());
    std::cerr << gFiles.size() << " files\n";
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
