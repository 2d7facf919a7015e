// Loading 2,000 Musepack and 2,000 WavPack files with APEv2 tags: the stream
// properties, every item and picture, and the common properties, against
// TagLib reading the same files in the same run.
//
//   bench_load_apev2 --files DIR [Google Benchmark options]
//   (DIR holds mpc/ and wv/ as bench/make_apev2_files.py writes them)

#include "audiofile/AudioFile.h"
#include "audiofile/FileDescription.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/mpcfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavpackfile.h>
#include <vector>

namespace fs = std::filesystem;
using namespace zelvic;

namespace {

std::vector<std::string> gMPC, gWV;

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

void BM_Zelvic(benchmark::State& state, const std::vector<std::string>* files) {
    for (auto _ : state)
        for (const auto& f : *files)
            benchmark::DoNotOptimize(ReadOurs(f));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files->size()));
}

template <typename File>
void BM_TagLib(benchmark::State& state, const std::vector<std::string>* files) {
    for (auto _ : state)
        for (const auto& f : *files)
            benchmark::DoNotOptimize(ReadTagLib<File>(f));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files->size()));
}

std::vector<std::string> List(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

int main(int argc, char** argv) {
    fs::path dir;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--files" && i + 1 < argc)
            dir = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    if (dir.empty() || !fs::is_directory(dir / "mpc") || !fs::is_directory(dir / "wv")) {
        std::cerr << "usage: bench_load_apev2 --files DIR (made by bench/make_apev2_files.py)\n";
        return 2;
    }
    gMPC = List(dir / "mpc");
    gWV = List(dir / "wv");
    benchmark::RegisterBenchmark("BM_Zelvic/mpc", BM_Zelvic, &gMPC)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TagLib/mpc", BM_TagLib<TagLib::MPC::File>, &gMPC)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Zelvic/wv", BM_Zelvic, &gWV)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TagLib/wv", BM_TagLib<TagLib::WavPack::File>, &gWV)
        ->Unit(benchmark::kMillisecond);
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
