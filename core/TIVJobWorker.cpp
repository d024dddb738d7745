/*
 * Carries each job through the message queue as a heap pointer, owned by the poster until queued,
 * then by the handler or, if the thread stops first, by the release hook.
 */
#include "core/TIVJobWorker.h"

#include <new>

#include "core/TIVThreadMessage.h"

namespace {

// The one command a job worker knows.
constexpr int kRunJob = 1;

}  // namespace

int TIVJobWorker::TIVPostJob(Job job) {
    Job* queued = new (std::nothrow) Job(std::move(job));
    if (!queued) return -2;
    TIVThreadMessage message;
    message.TIVSetCmd(kRunJob);
    message.TIVSetData(queued);
    if (TIVPostMessageToEngine(&message) == 1) return 1;
    delete queued;
    return -2;
}

void TIVJobWorker::TIVOnMessageReceived(TIVThreadMessage* msg) {
    if (!msg) return;
    Job* job = static_cast<Job*>(msg->TIVGetData());
    delete msg;
    // Calling an empty std::function would throw, so one is just deleted.
    if (job && *job) (*job)();
    delete job;
}

void TIVJobWorker::TIVReleaseUnhandledMessage(MsgData* data) { delete static_cast<Job*>(data->m_pData); }
