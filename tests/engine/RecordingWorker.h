// Test doubles of the engine front: an event log, a TIVOsAL that writes to it
// what it handles and drops (and when it is destroyed), and a TIVResponse that
// records every answer. All are safe to use across worker and test threads.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/TIVOsAL.h"
#include "core/TIVResponse.h"
#include "core/TIVThreadMessage.h"

// Events in the order they happened; outlives the workers that write to it.
class EventLog {
public:
    void Add(const std::string& event);
    std::vector<std::string> Events() const;
    // Blocks until `event` was recorded (bounded, so a broken worker fails the
    // test instead of hanging it); returns whether it was.
    bool WaitFor(const std::string& event) const;

private:
    bool HasLocked(const std::string& event) const;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

// Logs "handled <cmd>" and "end <cmd>" around every handled message, "dropped
// <cmd>" for every message released unhandled at shutdown, and "destroyed".
// A test may give a command an action that runs inside its handler.
class RecordingWorker : public TIVOsAL {
public:
    using Action = std::function<void(RecordingWorker&)>;

    explicit RecordingWorker(EventLog& log) : m_log(log) {}
    ~RecordingWorker() override { m_log.Add("destroyed"); }

    void OnCommand(int cmd, Action action) { m_actions.emplace_back(cmd, std::move(action)); }
    // Queue and mutex without a thread, so ThreadEntryPoint can run on the test thread.
    bool PrepareWithoutThread();
    int Post(int cmd, void* data = nullptr);   // TIVPostMessageToEngine's result

    void TIVOnMessageReceived(TIVThreadMessage* msg) override;
    using TIVOsAL::TIVOnMessageReceived;

protected:
    void TIVReleaseUnhandledMessage(MsgData* data) override;

private:
    EventLog& m_log;
    std::vector<std::pair<int, Action>> m_actions;
};

struct RecordedResponse {
    int code;
    void* data;
};

// Records every response; releases the placement lists it received when destroyed.
class RecordingResponse : public TIVResponse {
public:
    ~RecordingResponse();

    void TIVResponseN(int code, void* data) override;
    std::vector<int> Codes() const;
    std::vector<RecordedResponse> Responses() const;
    // Blocks (bounded) until a response with `code` arrived; returns the codes so far.
    std::vector<int> WaitFor(int code) const;

private:
    std::vector<int> CodesLocked() const;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<RecordedResponse> m_responses;
};
