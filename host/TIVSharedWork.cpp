/*
 * Hands out job indexes from one shared counter to the calling thread and its helpers, and returns
 * once every job has run.
 */
#include "host/TIVSharedWork.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

int TIVSharedWork::Cores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

void TIVSharedWork::Run(size_t count, int threads, const std::function<void(size_t job, int thread)>& job) {
    std::atomic<size_t> next{0};
    auto work = [&](int thread) {
        for (size_t index; (index = next++) < count;) job(index, thread);
    };
    std::vector<std::thread> helpers;
    // The caller works too, as thread 0, so 8 jobs on 4 threads want 3 helpers, and no jobs want
    // none.
    const size_t wanted = std::min(count, static_cast<size_t>(std::max(threads, 1))) - (count > 0 ? 1 : 0);
    try {
        while (helpers.size() < wanted) helpers.emplace_back(work, static_cast<int>(helpers.size()) + 1);
    } catch (const std::system_error&) {
        // Fewer threads: the ones running take the jobs left.
    }
    work(0);
    for (std::thread& helper : helpers) helper.join();
}
