/*
 * Checks the core count and job runner of TIVSharedWork. The count is compared with the
 * scheduler's affinity mask, for the whole process and for a pinned thread; the runner must call
 * each job index exactly once.
 */
#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/common/TIVSharedWork.h"

namespace {

// Cores() as a thread pinned to the first core it may run on sees it.
int CoresWhenPinnedToOne() {
    // Stays 0 when an affinity call fails, so the caller's check for 1 fails too.
    int cores = 0;
    // The mask is narrowed in a thread of its own, which leaves the test thread's mask as it was.
    std::thread pinned([&cores] {
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return;
        int first = 0;
        while (!CPU_ISSET(first, &allowed)) ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof(one), &one) == 0) cores = TIVSharedWork::Cores();
    });
    pinned.join();
    return cores;
}

TEST(SharedWorkTest, CoresAreThoseTheProcessMayRunOn) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    EXPECT_EQ(TIVSharedWork::Cores(), CPU_COUNT(&allowed));
    EXPECT_EQ(CoresWhenPinnedToOne(), 1);
}

TEST(SharedWorkTest, RunsEveryJobOnceOnAnyNumberOfThreads) {
    for (const int threads : {0, 1, 3, 16}) {
        // 37 divides evenly by neither 3 nor 16, so the threads cannot all get equal shares.
        std::vector<std::atomic<int>> runs(37);
        TIVSharedWork::Run(runs.size(), threads, [&runs](size_t job, int) { ++runs[job]; });
        for (const std::atomic<int>& count : runs) EXPECT_EQ(count.load(), 1) << threads << " threads";
    }
}

}  // namespace
