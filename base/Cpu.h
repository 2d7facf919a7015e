#pragma once

#include <optional>
#include <string_view>

namespace zelvic {

// The processors this process may really use: those of its affinity mask
// (taskset, a container's cpuset), further limited by a CPU quota of its
// control group where one is set. At least 1.
int UsableCpuCount();

// The whole processors a quota grants, rounded up: "200000 100000" (cgroup v2
// cpu.max) or a quota and a period in microseconds (cgroup v1); nothing when
// the quota is "max", -1 or cannot be read.
std::optional<int> CpuQuotaCount(std::string_view cpuMax);
std::optional<int> CpuQuotaCount(long long quota, long long period);

} // namespace zelvic
