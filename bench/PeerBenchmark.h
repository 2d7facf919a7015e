#pragma once

// Our reading of a folder of files against a peer's, in one process: every file
// with the extension in the folder named by --files, read by each side in turn
// (BM_Zelvic and BM_TagLib, the names bench/compare.sh reads the ratio from).

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace zelvic::bench {

// Reads one file and returns a figure of what it read (so nothing is optimised away).
using TReader = size_t (*)(const std::string&);

inline int RunPeerBenchmark(int argc, char** argv, const char* extension, TReader ours,
                            TReader peer) {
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
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == extension) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    std::cerr << files.size() << " files\n";
    const auto pass = [&files](TReader read) {
        return [&files, read](benchmark::State& state) {
            for (auto _ : state)
                for (const auto& f : files)
                    benchmark::DoNotOptimize(read(f));
            state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
        };
    };
    benchmark::RegisterBenchmark("BM_Zelvic", pass(ours))->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TagLib", pass(peer))->Unit(benchmark::kMillisecond);
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace zelvic::bench
