// What the private copy of a source costs: CopyWholeFile by each way the file system
// of the folder offers, the source's pages in the cache (warm) and evicted (cold).
//
//   private_copy_bench FILE FOLDER [ROUNDS]
//
// FILE is copied into FOLDER (on the file system to measure) ROUNDS times per case
// (default 5), the cases taking turns; the median wall time of each is printed.

#include "base/FileIO.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zelvic;

namespace {

void Evict(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

double CopyOnce(const std::string& file, const std::string& target, TCopyWay cap, TCopyWay& used) {
    const auto start = std::chrono::steady_clock::now();
    TFd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    TFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    const TFileStatus s = CopyWholeFile(in.get(), out.get(), target, cap, &used);
    if (!s || !out.Close()) {
        std::fprintf(stderr, "%s\n", s.Error.c_str());
        std::exit(1);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::unlink(target.c_str());
    return seconds;
}

const char* WayName(TCopyWay w) {
    return w == TCopyWay::Reflink    ? "reflink"
           : w == TCopyWay::InKernel ? "in kernel"
                                     : "read/write";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE FOLDER [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string file = argv[1];
    const std::string target = std::string(argv[2]) + "/private-copy-bench.tmp";
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    struct Case {
        TCopyWay cap;
        bool cold;
        std::vector<double> times;
        TCopyWay used = TCopyWay::ReadWrite;
    };
    std::vector<Case> cases;
    for (const bool cold : {false, true})
        for (const TCopyWay cap : {TCopyWay::Reflink, TCopyWay::InKernel, TCopyWay::ReadWrite})
            cases.push_back({cap, cold, {}});
    for (int r = 0; r < rounds; ++r)
        for (Case& c : cases) {
            if (c.cold)
                Evict(file);
            else
                CopyOnce(file, target, TCopyWay::InKernel, c.used); // the source in the cache
            c.times.push_back(CopyOnce(file, target, c.cap, c.used));
        }
    std::printf("%-12s %-6s %-12s %10s\n", "cap", "cache", "way used", "median s");
    for (Case& c : cases) {
        std::sort(c.times.begin(), c.times.end());
        std::printf("%-12s %-6s %-12s %10.3f\n", WayName(c.cap), c.cold ? "cold" : "warm",
                    WayName(c.used), c.times[c.times.size() / 2]);
    }
    return 0;
}
