/*
 * Checks the message loop of TIVOsAL: the order of handling, what becomes of messages when the
 * worker stops, the results of posting, and who deletes the worker. The first group runs the loop
 * on the test thread through SynchronousWorker, so the order of events is fixed. The TIVOsALThread
 * group starts real threads and waits on the EventLog before it compares anything. A stop is only
 * a flag that the loop reads between passes, which explains most of the expected event lists.
 */
#include <pthread.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FailingAllocation.h"
#include "LogCapture.h"
#include "RecordingWorker.h"

namespace {

using Events = std::vector<std::string>;

void StopFromHandler(RecordingWorker& worker) { worker.m_bExit = true; }

// A worker whose loop runs on the test thread: post, then call RunLoop().
class SynchronousWorker {
public:
    // The unique_ptr owns the worker, so the loop must not delete it on exit; the tests still look
    // at its members after RunLoop.
    SynchronousWorker() : m_worker(new RecordingWorker(m_log)) {
        m_worker->m_bDeleteOnExit = false;
        EXPECT_TRUE(m_worker->PrepareWithoutThread());
    }
    RecordingWorker& operator*() { return *m_worker; }
    RecordingWorker* operator->() { return m_worker.get(); }
    void RunLoop() { TIVOsAL::ThreadEntryPoint(m_worker.get()); }
    // Returns the whole log, so dropped messages are included as well.
    Events Handled() const { return m_log.Events(); }

private:
    // Declared before the worker and so destroyed after it, because the worker's destructor still
    // writes "destroyed" to the log.
    EventLog m_log;
    std::unique_ptr<RecordingWorker> m_worker;
};

// A worker on its own thread that the test joins and deletes, as the ROI selector does.
struct JoinedWorker {
    explicit JoinedWorker(EventLog& log) : worker(new RecordingWorker(log)) {
        started = worker->TIVCreateThread(nullptr, "test", worker);
        worker->m_bDeleteOnExit = false;
    }
    // The order matters: the flag lets the loop end, the join waits until the thread no longer
    // uses the object, and only then may it be deleted. If the start failed, there is no thread to
    // join.
    ~JoinedWorker() {
        if (started == 1) {
            worker->m_bExit = true;
            worker->TIVJoin(worker->m_nThreadId, nullptr);
        }
        delete worker;
    }
    RecordingWorker* worker;
    int started;
};

// Keeps the last call only and needs no lock, because the response is called on the thread that
// posts.
class CallbackRecorder : public TIVResponse {
public:
    void TIVResponseN(int code, void* data) override {
        m_nCode = code;
        m_pData = data;
    }
    int m_nCode = 0;
    void* m_pData = nullptr;
};

}  // namespace

// Command 1 sets the exit flag, but 2 and 3 are already queued for the same pass and the flag is
// read only after it.
TEST(TIVOsAL, DrainsEverythingQueuedInOnePassInPostingOrder) {
    SynchronousWorker worker;
    worker->OnCommand(1, StopFromHandler);   // the rest of the pass still runs
    for (int cmd : {1, 2, 3}) ASSERT_EQ(worker->Post(cmd), 1);
    worker.RunLoop();
    EXPECT_EQ(worker.Handled(), (Events{"handled 1", "end 1", "handled 2", "end 2", "handled 3", "end 3"}));
}

// When command 1 runs, 2 is already waiting, so the posted 7 lines up behind it. "end 1" comes
// before "handled 7", which shows that the post does not call the handler directly.
TEST(TIVOsAL, AMessageAHandlerPostsToItsOwnObjectIsHandledAfterItReturnsInTheSamePass) {
    SynchronousWorker worker;
    worker->OnCommand(1, [](RecordingWorker& self) {
        self.Post(7);
        self.m_bExit = true;
    });
    worker->Post(1);
    worker->Post(2);
    worker.RunLoop();
    EXPECT_EQ(worker.Handled(), (Events{"handled 1", "end 1", "handled 2", "end 2", "handled 7", "end 7"}));
}

// Here the flag is set before the first pass, so both messages are released in queue order without
// reaching the handler. "destroyed" is missing because the worker object outlives its loop.
TEST(TIVOsAL, StoppingBetweenPassesDropsTheQueuedMessagesUnhandledAndReleasesQueueAndLock) {
    SynchronousWorker worker;
    worker->Post(1);
    worker->Post(2);
    worker->m_bExit = true;
    worker.RunLoop();
    EXPECT_EQ(worker.Handled(), (Events{"dropped 1", "dropped 2"}));
    EXPECT_EQ(worker->m_pQueue, nullptr);
    EXPECT_EQ(worker->m_pMutex, nullptr);
}

TEST(TIVOsAL, EntryPointWithoutAnObjectLogsAndEnds) {
    LogCapture log;
    EXPECT_EQ(TIVOsAL::ThreadEntryPoint(nullptr), nullptr);
    EXPECT_TRUE(log.Contains("CoreException:invalid argument in entry function"));
}

// Works without a thread or a queue, since the response is called directly. The result is 1 even
// when no response is set, so it does not tell whether the message reached anyone.
TEST(TIVOsAL, PostingToApplicationCallsTheResponseOnTheCallingThreadOrOnlyLogs) {
    EventLog events;
    RecordingWorker worker(events);
    TIVThreadMessage msg;
    msg.TIVSetCmd(4);
    // Any recognisable address would do; the test only compares the pointer.
    msg.TIVSetData(&events);

    LogCapture log;
    EXPECT_EQ(worker.TIVPostMessageToApplication(msg), 1);
    EXPECT_TRUE(log.Contains("CoreMsg:TIVCreateThread -Response handler is NULL"));

    CallbackRecorder response;
    worker.m_pResponse = &response;
    EXPECT_EQ(worker.TIVPostMessageToApplication(msg), 1);
    EXPECT_EQ(response.m_nCode, 4);
    EXPECT_EQ(response.m_pData, &events);
}

TEST(TIVOsAL, ReceivedRecordGoesToTheThreadObjectAsANewMessage) {
    EventLog frontEvents, handlerEvents;
    RecordingWorker front(frontEvents), handler(handlerEvents);
    front.m_pThreadObj = &handler;
    MsgData data;
    data.m_nCmd = 12;
    // This is the overload for MsgData, visible in RecordingWorker only through its using
    // declaration. It passes the command to the handler in m_pThreadObj, so the front object logs
    // nothing itself.
    front.TIVOnMessageReceived(&data);
    EXPECT_EQ(handlerEvents.Events(), (Events{"handled 12", "end 12"}));
    EXPECT_TRUE(frontEvents.Events().empty());
}

// The first worker has no queue at all. The second has one but gets no memory for the node: the
// count stays 0, and because only one allocation fails, the next post raises it to 1.
TEST(TIVOsAL, PostingQueuesNothingWithoutAThreadOrWithoutMemory) {
    EventLog events;
    RecordingWorker idle(events);
    EXPECT_EQ(idle.Post(3), -2);

    SynchronousWorker worker;
    FailNextNothrowAllocationOfSize(sizeof(prefix_tagMsgNode));
    EXPECT_EQ(worker->Post(3), -2);
    EXPECT_EQ(worker->m_pQueue->count, 0);
    EXPECT_EQ(worker->Post(3), 1);
    EXPECT_EQ(worker->m_pQueue->count, 1);
}

TEST(TIVOsALThread, HandlesMessagesOnItsOwnThreadInPostingOrderUntilJoined) {
    EventLog events;
    pthread_t handlerThread{};
    {
        // The inner block ends the worker before the log is compared, so "destroyed" is part of
        // the expected events. The join also makes handlerThread readable here without a lock.
        JoinedWorker joined(events);
        ASSERT_EQ(joined.started, 1);
        EXPECT_NE(joined.worker->m_nThreadId, -1);
        // Registered before anything is posted, because the list of actions has no lock and the
        // worker's thread reads it for each message.
        joined.worker->OnCommand(5, [&](RecordingWorker&) { handlerThread = pthread_self(); });
        for (int cmd : {3, 4, 5}) joined.worker->Post(cmd);
        ASSERT_TRUE(events.WaitFor("end 5"));
    }
    EXPECT_EQ(events.Events(), (Events{"handled 3", "end 3", "handled 4", "end 4", "handled 5", "end 5", "destroyed"}));
    EXPECT_FALSE(pthread_equal(handlerThread, pthread_self()));
}

// Waiting for "end 2" makes sure that the message is handled and not dropped by the stop. Once the
// flag is set, the thread may delete the worker at any moment, so the pointer must not be used
// again.
TEST(TIVOsALThread, AWorkerThatDeletesOnExitIsDeletedByItsThreadOnceStopped) {
    EventLog events;
    RecordingWorker* worker = new RecordingWorker(events);
    ASSERT_EQ(worker->TIVCreateThread(nullptr, "test", worker), 1);
    worker->Post(2);
    ASSERT_TRUE(events.WaitFor("end 2"));
    worker->m_bExit = true;
    EXPECT_TRUE(events.WaitFor("destroyed"));
}

// The first two rows change the index on the worker's own thread, the last two change the thread
// id, so each refusal can be traced to one argument. A refusal is reported as 0.
TEST(TIVOsALThread, PriorityRequestsAreAnsweredForTheWorkersOwnThreadOnly) {
    EventLog events;
    JoinedWorker joined(events);
    ASSERT_EQ(joined.started, 1);
    RecordingWorker& worker = *joined.worker;
    const int own = worker.m_nThreadId;
    TASK_PRIORITY_T out = TASK_PRIORITY_7;
    struct SetCase {
        int thread;
        int index;
    } refused[] = {
        {own, TASK_PRIORITY_0},   // 100 lies above every real-time priority the system offers
        {own, 8},
        {own + 1000, TASK_PRIORITY_4},
        {-1, TASK_PRIORITY_4},
    };
    for (const SetCase& c : refused)
        EXPECT_EQ(worker.TaskSetPriority(c.thread, static_cast<TASK_PRIORITY_T>(c.index)), 0) << c.index;
    EXPECT_EQ(worker.TaskGetPriority(own, &out), 1);
    EXPECT_EQ(worker.TaskGetPriority(own, nullptr), 0);
    EXPECT_EQ(worker.TaskGetPriority(own + 1000, &out), 0);
    EXPECT_EQ(out, TASK_PRIORITY_7);

    worker.Post(6);   // a refused request leaves the thread running
    EXPECT_TRUE(events.WaitFor("end 6"));
}

// The thread may take the message in a last pass or find the flag first, and timing decides which,
// hence the 25 rounds. Both results are allowed, but the message must show up exactly once and
// before "destroyed": handled with its end, or dropped.
TEST(TIVOsALThread, AMessagePostedTogetherWithTheStopIsHandledOrReleasedNeverLost) {
    for (int round = 0; round < 25; ++round) {
        EventLog events;
        RecordingWorker* worker = new RecordingWorker(events);
        ASSERT_EQ(worker->TIVCreateThread(nullptr, "test", worker), 1);
        TIVThreadMessage msg;
        msg.TIVSetCmd(9);
        EXPECT_EQ(worker->TIVStopAndPostMessage(&msg), 1);
        // The worker deletes itself, so its end is seen through the log alone. The wait also keeps
        // `events` alive for the worker's last entry.
        ASSERT_TRUE(events.WaitFor("destroyed"));
        const Events seen = events.Events();
        const bool handled = seen.front() == "handled 9";
        EXPECT_EQ(seen, handled ? (Events{"handled 9", "end 9", "destroyed"}) : (Events{"dropped 9", "destroyed"}))
            << round;
    }
}
