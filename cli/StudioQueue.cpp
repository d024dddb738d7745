/*
 * Runs posted jobs one after another on a single thread. Post appends under the mutex and wakes
 * Drain; Run adds a promise to wait on.
 */
#include "cli/StudioQueue.h"

#include <future>

StudioQueue::StudioQueue() : m_thread([this] { Drain(); }) {}

StudioQueue::~StudioQueue() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void StudioQueue::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

// Must not be called from inside a job: the one thread would wait for itself.
void StudioQueue::Run(const std::function<void()>& job) {
    std::promise<void> done;
    Post([&] {
        try {
            job();
        } catch (...) {
            done.set_exception(std::current_exception());
            return;
        }
        done.set_value();
    });
    done.get_future().get();   // a job's exception reaches the caller
}

void StudioQueue::Drain() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        // Empty after the wait means stopping, so jobs still queued at that point run first.
        if (m_jobs.empty()) return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Unlocked while the job runs, so Post does not wait for it.
        lock.unlock();
        try {
            job();
        } catch (...) {
            // A posted job has no caller to tell; the thread goes on with the next.
        }
        lock.lock();
    }
}
