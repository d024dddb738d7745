// A worker that runs jobs: each posted job runs once on the worker's own
// thread, in posting order, so a stage can spread work over a pool without
// the worker knowing what the work is. A job still queued when the thread
// stops is released without running. Any thread posts.
#pragma once

#include <functional>

#include "core/TIVOsAL.h"

class TIVJobWorker : public TIVOsAL {
public:
    typedef std::function<void()> Job;

    // Queues `job`: 1, or -2 when it cannot be queued (no thread, or no
    // memory); the job is then released without running.
    int TIVPostJob(Job job);

    // Runs the job `msg` carries and deletes both.
    void TIVOnMessageReceived(TIVThreadMessage* msg) override;
    using TIVOsAL::TIVOnMessageReceived;

protected:
    void TIVReleaseUnhandledMessage(MsgData* data) override;
};
