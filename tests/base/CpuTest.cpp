#include "base/Cpu.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <thread>

namespace zelvic::test {

TEST(Cpu, QuotaTextsGiveWholeProcessorsRoundedUp) {
    struct TCase {
        const char* Text;
        std::optional<int> Expected;
    };
    for (const auto& c : {TCase{"200000 100000\n", 2}, TCase{"150000 100000", 2},
                          TCase{"50000 100000", 1}, TCase{"max 100000\n", std::nullopt},
                          TCase{"", std::nullopt}, TCase{"100000", std::nullopt},
                          TCase{"-1 100000", std::nullopt}, TCase{"12x 100000", std::nullopt}})
        EXPECT_EQ(CpuQuotaCount(c.Text), c.Expected) << c.Text;
    EXPECT_EQ(CpuQuotaCount(-1, 100000), std::nullopt); // cgroup v1: no quota
    EXPECT_EQ(CpuQuotaCount(400000, 100000), 4);
}

// taskset narrows the mask; the count must follow it, not the machine's cores.
TEST(Cpu, UsableCountFollowsTheAffinityMask) {
    cpu_set_t old;
    ASSERT_EQ(::sched_getaffinity(0, sizeof old, &old), 0);
    int first = 0;
    while (!CPU_ISSET(first, &old))
        ++first;
    int count = 0;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        // Only this thread is narrowed; the test's other threads keep their mask.
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        count = UsableCpuCount();
    }).join();
    EXPECT_EQ(count, 1);
    EXPECT_LE(UsableCpuCount(), CPU_COUNT(&old));
}

} // namespace zelvic::test
