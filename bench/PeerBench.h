#pragma once

// The main of a benchmark that reads every file of a folder with our code and
// with a peer library, in the same run:
//   NAME --files DIR [Google Benchmark options]
// Each format is measured as BM_Zelvic/<format> and BM_TagLib/<format> over
// the files of DIR (and its subfolders) with the format's extension.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace zelvic::bench {

// Reads one file the way the benchmark measures; returns a count that keeps
// the work from being optimised away.
using TReader = size_t (*)(const std::string& file);

struct TPeerFormat {
    const char* Name;      // "flac"
    const char* Extension; // ".flac"
    TReader Ours;
    TReader Peer;
};

inline int PeerBenchMain(int argc, char** argv, std::vector<TPeerFormat> formats) {
    std::vector<char*> rest{argv[0]};
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc)
            dir = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    if (dir.empty()) {
        std::cerr << "usage: " << argv[0] << " --files DIR [benchmark options]\n";
        return 2;
    }
    // Kept for the whole run: the registered benchmarks refer to them.
    static std::vector<std::vector<std::string>> files(formats.size());
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        for (size_t i = 0; i < formats.size(); ++i)
            if (e.path().extension() == formats[i].Extension) files[i].push_back(e.path().string());
    for (size_t i = 0; i < formats.size(); ++i) {
        const std::vector<std::string>& list = files[i];
        std::sort(files[i].begin(), files[i].end());
        std::cerr << list.size() << " " << formats[i].Name << " files\n";
        for (const auto& [side, read] :
             {std::pair{"BM_Zelvic/", formats[i].Ours}, std::pair{"BM_TagLib/", formats[i].Peer}})
            benchmark::RegisterBenchmark(
                (std::string(side) + formats[i].Name).c_str(),
                [read = read, &list](benchmark::State& state) {
                    for (auto _ : state)
                        for (const auto& f : list)
                            benchmark::DoNotOptimize(read(f));
                    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
                })
                ->Unit(benchmark::kMillisecond);
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace zelvic::bench
