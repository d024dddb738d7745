#include "core/TIVOsAL.h"

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include "core/MemLeak.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVResponse.h"
#include "core/TIVThreadMessage.h"

namespace {

// Real-time priorities requested for TASK_PRIORITY_0..7.
constexpr int kPriority[] = {100, 99, 95, 80, 70, 3, 2, 1};
constexpr int kPriorityCount = static_cast<int>(sizeof kPriority / sizeof kPriority[0]);
// Priority every worker asks for when it starts.
constexpr TASK_PRIORITY_T kWorkerPriority = TASK_PRIORITY_4;
// A worker that finds its queue empty polls again after this long.
constexpr unsigned kPollMicroseconds = 1000;

// Ids handed to threads; unique for the life of the process.
std::atomic<int32_t> gNextThreadId{1};

// The tracker report resets process-wide counters, and self-deleting workers
// of different collages may end at the same time.
std::mutex gReportMutex;
MemLeak gAllocationTracker;

void PrintAllocationReport() {
    std::lock_guard<std::mutex> lock(gReportMutex);
    gAllocationTracker.printReport();
}

// A new recursive mutex, or null (logged) when a step fails.
pthread_mutex_t* prefixInitMutex() {
    pthread_mutex_t* mutex = new (std::nothrow) pthread_mutex_t;
    if (!mutex) {
        TIVDebugMsgException("prefixInitMutex: ERROR : Create Lock - pMutex = NULL ---\n");
        return nullptr;
    }
    pthread_mutexattr_t attr;
    int rc = pthread_mutexattr_init(&attr);
    if (rc != 0) {
        TIVDebugMsgException("prefixInitMutex: ERROR : pthread_mutexattr_init - %s\n", std::strerror(rc));
        delete mutex;
        return nullptr;
    }
    rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    if (rc == 0) {
        rc = pthread_mutex_init(mutex, &attr);
        if (rc != 0) {
            TIVDebugMsgException("prefixInitMutex:ERROR : pthread_mutex_init -[%d],[%d][%s]\n", errno, rc,
                                 std::strerror(rc));
        }
    } else {
        TIVDebugMsgException("prefixInitMutex:ERROR : pthread_mutexattr_settype - %s\n", std::strerror(rc));
    }
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
        delete mutex;
        return nullptr;
    }
    return mutex;
}

void prefixDestroyMutex(pthread_mutex_t* mutex) {
    pthread_mutex_destroy(mutex);
    delete mutex;
}

}  // namespace

TIVOsAL::TIVOsAL()
    : m_pThreadObj(nullptr), m_pResponse(nullptr), m_pMutex(nullptr), m_pQueue(nullptr), m_bExit(false),
      m_bDeleteOnExit(true), m_nThreadId(-1), m_hThread() {
    TIVDebugMsgFlow("TIVOsAL  Enter");
}

TIVOsAL::TIVOsAL(const char*, int) : TIVOsAL() {}

// A worker that ran has already released both in its tear-down; these are
// left only by an object whose thread never started.
TIVOsAL::~TIVOsAL() {
    prefix_destroyList(m_pQueue);
    if (m_pMutex) prefixDestroyMutex(m_pMutex);
}

int TIVOsAL::TIVCreateThread(TIVResponse* response, const char*, TIVOsAL* threadObj) {
    m_pThreadObj = threadObj;
    m_pResponse = response;
    return CreateTask() == -1 ? -2 : 1;
}

int TIVOsAL::CreateQueue() {
    prefix_tagList* queue = prefix_createList();
    if (!m_pMutex) m_pMutex = prefixInitMutex();
    if (!queue || !m_pMutex) {
        prefix_destroyList(queue);
        return -1;
    }
    m_pQueue = queue;
    return 1;
}

int TIVOsAL::CreateTask() {
    if (CreateQueue() != 1) {
        // A thread without its queue or lock could only crash on its first pass.
        TIVDebugMsgException("CreateTask - ERROR : Failed to create thread - %s\n", std::strerror(ENOMEM));
        return -1;
    }
    m_bExit = false;
    const int32_t id = gNextThreadId++;
    // Published before the thread starts, because the thread logs it.
    m_nThreadId = id;
    const int rc = pthread_create(&m_hThread, nullptr, ThreadEntryPoint, this);
    if (rc != 0) {
        TIVDebugMsgException("CreateTask - ERROR : Failed to create thread - %s\n", std::strerror(rc));
        m_nThreadId = -1;
        prefix_destroyList(m_pQueue);
        m_pQueue = nullptr;
        return -1;
    }
    TaskSetPriority(id, kWorkerPriority);
    return id;
}

bool TIVOsAL::IsOwnThread(int thread) const { return thread != -1 && thread == m_nThreadId; }

int TIVOsAL::TaskSetPriority(int thread, TASK_PRIORITY_T p) {
    // Compared as a number: a caller may pass any value through the enum type.
    const int index = static_cast<int>(p);
    if (!IsOwnThread(thread) || index < 0 || index >= kPriorityCount) return 0;
    sched_param param{};
    param.sched_priority = kPriority[index];
    if (pthread_setschedparam(m_hThread, SCHED_RR, &param) != 0) return 0;
    TIVDebugMsgFlow("TaskSetPriority: Task Priority Set to: %d\n", kPriority[index]);
    return 1;
}

int TIVOsAL::TaskGetPriority(int thread, TASK_PRIORITY_T* out) {
    if (!out || !IsOwnThread(thread)) return 0;
    int policy = 0;
    sched_param param{};
    return pthread_getschedparam(m_hThread, &policy, &param) == 0 ? 1 : 0;
}

int TIVOsAL::TIVStartThread() { return 1; }

int TIVOsAL::TIVStopThread() { return 1; }

int TIVOsAL::TIVPostMessageToEngine(TIVThreadMessage* msg) {
    if (!m_pMutex) return -2;
    pthread_mutex_lock(m_pMutex);
    const int result = EnqueueLocked(msg);
    pthread_mutex_unlock(m_pMutex);
    return result;
}

int TIVOsAL::TIVStopAndPostMessage(TIVThreadMessage* msg) {
    if (!m_pMutex) return -2;
    pthread_mutex_lock(m_pMutex);
    m_bExit = true;
    const int result = EnqueueLocked(msg);
    pthread_mutex_unlock(m_pMutex);
    return result;
}

int TIVOsAL::EnqueueLocked(TIVThreadMessage* msg) {
    if (!msg || !m_pQueue) return -2;
    MsgData data;
    data.m_nCmd = msg->TIVGetCmd();
    data.m_pData = msg->TIVGetData();
    prefix_tagMsgNode* node = prefix_createNode(data);
    if (!node) {
        TIVDebugMsgException("prefix_send_message: ERROR : no memory for a message to thread = %d",
                             m_nThreadId.load());
        return -2;
    }
    TIVDebugMsgFlow("prefix_send_message: to thread = %d", m_nThreadId.load());
    prefix_appendNode(m_pQueue, node);
    TIVDebugMsgFlow("prefix_send_message message posted to theadId = %d count = %d", m_nThreadId.load(),
                    m_pQueue->count);
    return 1;
}

int TIVOsAL::TIVPostMessageToApplication(TIVThreadMessage& msg) {
    if (!m_pResponse) {
        TIVDebugMsgFlow("TIVCreateThread -Response handler is NULL");
        return 1;
    }
    m_pResponse->TIVResponseN(msg.TIVGetCmd(), msg.TIVGetData());
    return 1;
}

void TIVOsAL::TIVOnMessageReceived(MsgData* data) {
    TIVDebugMsgFlow("TIVOnMessageReceived command = %d thread = %d object = %p", data->m_nCmd,
                    m_nThreadId.load(), static_cast<void*>(this));
    TIVThreadMessage* msg = new TIVThreadMessage();
    msg->TIVSetCmd(data->m_nCmd);
    msg->TIVSetData(data->m_pData);
    if (m_pThreadObj) {
        m_pThreadObj->TIVOnMessageReceived(msg);
    } else {
        delete msg;
    }
}

void TIVOsAL::TIVReleaseUnhandledMessage(MsgData*) {}

void TIVOsAL::TIVSleep(unsigned microseconds) { usleep(microseconds); }

void TIVOsAL::TIVJoin(int thread, int*) {
    TIVDebugMsgFlow("waiting for exiting thread = %d", thread);
    if (IsOwnThread(thread)) pthread_join(m_hThread, nullptr);
    TIVDebugMsgFlow("waiting complete  for exiting thread = %d", thread);
}

void* TIVOsAL::ThreadEntryPoint(void* object) {
    TIVOsAL* self = static_cast<TIVOsAL*>(object);
    if (!self) {
        TIVDebugMsgException("invalid argument in entry function");
        return nullptr;
    }
    while (!self->m_bExit) self->ReceivePass();
    self->TearDown();
    if (self->m_bDeleteOnExit) {
        // Nobody joins a worker that deletes itself.
        pthread_detach(pthread_self());
        delete self;
        PrintAllocationReport();
    }
    return nullptr;
}

// Drains the queue, running each handler with the lock released so that a
// handler may post (also to this object), then waits one polling interval.
void TIVOsAL::ReceivePass() {
    pthread_mutex_lock(m_pMutex);
    while (m_pQueue->count > 0) {
        prefix_tagMsgNode* node = prefix_dequeueNode(m_pQueue, m_nThreadId);
        if (!node) break;
        MsgData data = prefix_nodeData(node);
        pthread_mutex_unlock(m_pMutex);
        TIVOnMessageReceived(&data);
        prefix_releaseNode(node);
        pthread_mutex_lock(m_pMutex);
    }
    pthread_mutex_unlock(m_pMutex);
    TIVSleep(kPollMicroseconds);
}

void TIVOsAL::TearDown() {
    TIVDebugMsgFlow("Deleting mutex ");
    // Taking the lock waits for a poster still inside TIVStopAndPostMessage.
    pthread_mutex_lock(m_pMutex);
    while (prefix_tagMsgNode* node = prefix_dequeueNode(m_pQueue, m_nThreadId)) {
        MsgData data = prefix_nodeData(node);
        TIVReleaseUnhandledMessage(&data);
        prefix_releaseNode(node);
    }
    pthread_mutex_unlock(m_pMutex);
    prefixDestroyMutex(m_pMutex);
    m_pMutex = nullptr;
    TIVDebugMsgFlow("Deleting mutex done ");
    TIVDebugMsgFlow(" thread exiting....... = %d", m_nThreadId.load());
    prefix_destroyList(m_pQueue);
    m_pQueue = nullptr;
}
