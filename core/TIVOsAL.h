// Gives an object its own thread and FIFO message queue: any thread posts, the object's
// thread handles the messages one at a time in posting order. Owns queue and mutex; the
// thread deletes the object when it ends unless m_bDeleteOnExit is cleared (then its creator joins).
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "core/MsgData.h"
#include "core/Obj.h"
#include "core/prefix_tagList.h"

class TIVResponse;
class TIVThreadMessage;

// Index into the real-time priority table, highest first.
enum TASK_PRIORITY_T {
    TASK_PRIORITY_0 = 0,
    TASK_PRIORITY_1 = 1,
    TASK_PRIORITY_2 = 2,
    TASK_PRIORITY_3 = 3,
    TASK_PRIORITY_4 = 4,
    TASK_PRIORITY_5 = 5,
    TASK_PRIORITY_6 = 6,
    TASK_PRIORITY_7 = 7,
};

class TIVOsAL : public Obj {
public:
    TIVOsAL();
    TIVOsAL(const char* file, int line);   // debugging position, ignored
    ~TIVOsAL() override;

    TIVOsAL(const TIVOsAL&) = delete;
    TIVOsAL& operator=(const TIVOsAL&) = delete;

    // Handles one command on this object's thread; owns and deletes `msg`.
    virtual void TIVOnMessageReceived(TIVThreadMessage* msg) = 0;
    // Wraps a dequeued record in a new message for m_pThreadObj's handler.
    virtual void TIVOnMessageReceived(MsgData* data);

    // Starts the thread with its queue: 1, or -2 when it cannot be started.
    int TIVCreateThread(TIVResponse* response, const char* name, TIVOsAL* threadObj);
    // The new thread's id, or -1 when no thread could be started.
    int CreateTask();
    // 1 when the real-time priority of table index `p` was granted to this
    // object's thread `thread`, else 0.
    int TaskSetPriority(int thread, TASK_PRIORITY_T p);
    // 1 when the scheduling parameters of this object's thread `thread` can be
    // read, else 0; `out` is never written.
    int TaskGetPriority(int thread, TASK_PRIORITY_T* out);
    int TIVStartThread();   // the thread already runs from CreateTask on
    int TIVStopThread();

    // Queues a copy of the command and data of `msg` (the caller keeps `msg`):
    // 1, or -2 when nothing could be queued (no thread, or no memory).
    int TIVPostMessageToEngine(TIVThreadMessage* msg);
    // Sets m_bExit and queues `msg` as one step under the queue lock, so the
    // thread cannot tear down while the caller is still posting. Same result.
    int TIVStopAndPostMessage(TIVThreadMessage* msg);
    // Delivers the command and data of `msg` to m_pResponse on the calling
    // (worker) thread; 1 whether or not a response object exists.
    int TIVPostMessageToApplication(TIVThreadMessage& msg);

    static void TIVSleep(unsigned microseconds);
    // Waits until this object's thread `thread` has ended (the second argument is unused).
    void TIVJoin(int thread, int* unused);

    // Body of every worker thread; `object` is the TIVOsAL the thread serves.
    static void* ThreadEntryPoint(void* object);

    TIVOsAL* m_pThreadObj;       // whose message handler runs; in practice this object
    TIVResponse* m_pResponse;    // not owned; null for pool workers
    pthread_mutex_t* m_pMutex;   // recursive; guards m_pQueue
    prefix_tagList* m_pQueue;
    std::atomic<bool> m_bExit;   // written by any thread, read by the worker between passes
    bool m_bDeleteOnExit;
    std::atomic<int32_t> m_nThreadId;   // -1 while no thread was started

protected:
    // Creates a fresh queue and, if missing, the mutex: the state a thread
    // needs before it may run ThreadEntryPoint. 1, or -1 when either fails.
    int CreateQueue();
    // Releases the payload of a message that is dropped unhandled because the
    // thread stops; the base class knows no payloads and releases nothing.
    virtual void TIVReleaseUnhandledMessage(MsgData* data);

private:
    int EnqueueLocked(TIVThreadMessage* msg);
    void ReceivePass();
    void TearDown();
    bool IsOwnThread(int thread) const;

    pthread_t m_hThread;   // valid while m_nThreadId is not -1
};
