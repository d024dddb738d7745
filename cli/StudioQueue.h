// The one thread that does all of the studio's engine work, job after job in
// the order posted: the engine's host services and log sink are process-wide,
// so collages are made one at a time and the edits of a collage keep the order
// in which they arrived. Post from any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class StudioQueue {
public:
    StudioQueue();
    // Runs the jobs already posted, then ends the thread.
    ~StudioQueue();

    StudioQueue(const StudioQueue&) = delete;
    StudioQueue& operator=(const StudioQueue&) = delete;

    // Queues `job` after every job posted before it; returns at once.
    void Post(std::function<void()> job);
    // Queues `job` and waits until it has run; rethrows what it threw.
    void Run(const std::function<void()>& job);

private:
    void Drain();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};
