#include "host/common/TIVSharedWork.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

// The affinity mask, not the machine: a process pinned to one core (taskset,
// a container's CPU set) that started a thread per machine core would only
// make its threads take turns on that core.
int TIVSharedWork::Cores() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void TIVSharedWork::Run(size_t count, int threads, const std::function<void(size_t job, int thread)>& job) {
    std::atomic<size_t> next{0};
    auto work = [&](int thread) {
        for (size_t index; (index = next++) < count;) job(index, thread);
    };
    std::vector<std::thread> helpers;
    const size_t wanted = std::min(count, static_cast<size_t>(std::max(threads, 1))) - (count > 0 ? 1 : 0);
    try {
        while (helpers.size() < wanted) helpers.emplace_back(work, static_cast<int>(helpers.size()) + 1);
    } catch (const std::system_error&) {
        // Fewer threads: the ones running take the jobs left.
    }
    work(0);
    for (std::thread& helper : helpers) helper.join();
}
