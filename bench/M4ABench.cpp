// Reading M4A files as adding them to the file list and the info command do:
// stream properties, every item (pictures included) and every common property,
// against TagLib reading the same files in the same run.
//
//   m4a_bench --files DIR [Google Benchmark options]

#include "audiofile/AudioFile.h"
#include "audiofile/FileDescription.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/tpropertymap.h>
#include <vector>

namespace {

std::vector<std::string> gFiles;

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
        std::cerr << "usage: m4a_bench --files DIR [benchmark options]\n";
        return 2;
    }
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".m4a") gFiles.push_back(e.path().string());
    std::sort(gFiles.begin(), gFiles.end());
    std::cerr << gFiles.size() << " files\n";
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
