/*
 * Counts the processors open to the process by taking the affinity mask's count and lowering it to
 * the tightest control group quota. UsableCpuCount asks CgroupQuota for that quota, which walks
 * /proc/self/cgroup and has CpuQuotaCount turn each quota and period into whole processors. A file
 * that cannot be read or parsed counts as no quota, so it never lowers the result. Nothing is kept
 * between calls.
 */
#include "base/Cpu.h"

#include "base/FileIO.h"

#include <algorithm>
#include <charconv>
#include <sched.h>
#include <string>
#include <thread>

namespace zelvic {

namespace {

std::optional<long long> ParseNumber(std::string_view text) {
    // Kernel files end in a newline, which the whole-text check below would otherwise reject.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    long long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::string ReadSysFile(const std::string& path) {
    std::string text;
    // A missing controller is the normal case, not a failure worth a log line.
    if (!ReadSmallFile(path, 65536, text)) text.clear();
    return text;
}

// The quota of the process's own group, v2 first, then v1's cpu controller.
std::optional<int> CgroupQuota() {
    const std::string groups = ReadSysFile("/proc/self/cgroup");
    std::size_t start = 0;
    std::optional<int> best;
    auto tighter = [&](std::optional<int> n) {
        if (n && (!best || *n < *best)) best = n;
    };
    while (start < groups.size()) {
        std::size_t end = groups.find('\n', start);
        if (end == std::string::npos) end = groups.size();
        const std::string_view line(groups.data() + start, end - start);
        // Moved on before any continue below, or a skipped line would be read for ever.
        start = end + 1;
        // "hierarchy:controllers:path"
        const auto first = line.find(':');
        // A missing first colon is passed on as npos, since npos + 1 would wrap to 0.
        const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string path(line.substr(second + 1));
        if (controllers.empty()) {
            // v2: a quota may be set on the group or on any group above it.
            for (std::string p = path; !p.empty();) {
                tighter(CpuQuotaCount(ReadSysFile("/sys/fs/cgroup" + p + "/cpu.max")));
                const auto slash = p.rfind('/');
                // Climbs one group a round: "/a/b", "/a", "/", then "", which ends the loop.
                p = slash == std::string::npos || p == "/" ? ""
                    : slash == 0                           ? "/"
                                                           : p.substr(0, slash);
            }
            continue;
        }
        // v1: "cpu" alone or among others ("cpu,cpuacct").
        const std::string list = "," + std::string(controllers) + ",";
        // The added commas make the match whole-name, so "cpuset" or "cpuacct" alone does not pass
        // for "cpu".
        if (list.find(",cpu,") == std::string::npos) continue;
        for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
            const std::string dir = mount + path;
            const auto quota = ParseNumber(ReadSysFile(dir + "/cpu.cfs_quota_us"));
            const auto period = ParseNumber(ReadSysFile(dir + "/cpu.cfs_period_us"));
            if (quota && period) {
                tighter(CpuQuotaCount(*quota, *period));
                break;
            }
        }
    }
    return best;
}

} // namespace

std::optional<int> CpuQuotaCount(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return std::nullopt;
    // Rounds up: 150000 over 100000 gives 249999 / 100000 = 2, and 50000 gives 1.
    return static_cast<int>(std::max(1LL, (quota + period - 1) / period));
}

std::optional<int> CpuQuotaCount(std::string_view cpuMax) {
    const auto blank = cpuMax.find(' ');
    // Also the way out for the empty text of an unreadable cpu.max.
    if (blank == std::string_view::npos) return std::nullopt;
    const auto quota = ParseNumber(cpuMax.substr(0, blank));
    const auto period = ParseNumber(cpuMax.substr(blank + 1));
    if (!quota || !period) return std::nullopt; // "max 100000": no quota
    return CpuQuotaCount(*quota, *period);
}

int UsableCpuCount() {
    int count = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
    // The mask call fails when the kernel's mask is larger than cpu_set_t; hardware_concurrency
    // may itself return 0, which the last line raises to 1.
    if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
    if (const auto quota = CgroupQuota()) count = std::min(count, *quota);
    return std::max(count, 1);
}

} // namespace zelvic
