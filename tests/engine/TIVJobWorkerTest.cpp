// Job workers: jobs run on the worker's own thread in posting order; a job
// that cannot be queued is refused and released.
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/TIVJobWorker.h"

namespace {

// Counts its releases, so that a job's captured state shows it was let go.
struct Token {
    explicit Token(int* released) : m_pReleased(released) {}
    ~Token() { ++*m_pReleased; }
    int* m_pReleased;
};

}  // namespace

TEST(JobWorker, RunsEveryJobOnItsOwnThreadInPostingOrder) {
    TIVJobWorker worker;
    worker.m_bDeleteOnExit = false;
    ASSERT_EQ(worker.TIVCreateThread(nullptr, "JobWorkerTest", &worker), 1);
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int k = 0; k < 20; ++k)
        ASSERT_EQ(worker.TIVPostJob([&, k] {
            std::lock_guard<std::mutex> hold(lock);
            order.push_back(k);
            threads.push_back(std::this_thread::get_id());
        }), 1);
    for (bool done = false; !done; TIVOsAL::TIVSleep(1000)) {
        std::lock_guard<std::mutex> hold(lock);
        done = order.size() == 20;
    }
    worker.m_bExit = true;
    worker.TIVJoin(worker.m_nThreadId, nullptr);
    std::vector<int> expected;
    for (int k = 0; k < 20; ++k) expected.push_back(k);
    EXPECT_EQ(order, expected);
    for (const std::thread::id& thread : threads) {
        EXPECT_NE(thread, std::this_thread::get_id());
        EXPECT_EQ(thread, threads.front());
    }
}

TEST(JobWorker, AJobThatCannotBeQueuedIsRefusedAndReleasedUnrun) {
    int released = 0;
    int ran = 0;
    TIVJobWorker idle;   // no thread, so no queue
    std::shared_ptr<Token> token = std::make_shared<Token>(&released);
    EXPECT_EQ(idle.TIVPostJob([token, &ran] { ++ran; }), -2);
    token.reset();
    EXPECT_EQ(released, 1);
    EXPECT_EQ(ran, 0);
}
