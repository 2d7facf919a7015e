#pragma once

// The main of a benchmark that reads every file of a folder with our code and
// with a peer library, in the same run, as BM_Zelvic and BM_TagLib:
//   NAME --files DIR [Google Benchmark options]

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

inline int PeerBenchMain(int argc, char** argv, const char* extension, TReader ours, TReader peer) {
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
    static std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == extension) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    std::cerr << files.size() << " files\n";
    for (const auto& [name, read] : {std::pair{"BM_Zelvic", ours}, std::pair{"BM_TagLib", peer}})
        benchmark::RegisterBenchmark(name, [read = read](benchmark::State& state) {
            for (auto _ : state)
                for (const auto& f : files)
                    benchmark::DoNotOptimize(read(f));
            state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
        })->Unit(benchmark::kMillisecond);
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace zelvic::bench
