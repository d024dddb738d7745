/*
 * Test doubles that record what a worker thread does, so that a test can wait for it and check the
 * order. The worker writes text events to a log around each command it handles, and the response
 * object stores each code with its data. Both guard their records with a mutex and wake waiting
 * tests on each addition.
 */
#include "RecordingWorker.h"

#include <algorithm>
#include <chrono>

#include "PlacementList.h"
#include "core/TIVCollectionUtility.h"

namespace {
// A bound on every wait, so a broken worker fails its test instead of hanging it.
constexpr std::chrono::seconds kWaitBound{30};
}  // namespace

void EventLog::Add(const std::string& event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(event);
    m_changed.notify_all();
}

std::vector<std::string> EventLog::Events() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

// The caller must hold m_mutex; taking it again here would deadlock.
bool EventLog::HasLocked(const std::string& event) const {
    return std::find(m_events.begin(), m_events.end(), event) != m_events.end();
}

// Returns false if the event has not come within the bound. An event logged earlier counts at
// once.
bool EventLog::WaitFor(const std::string& event) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kWaitBound, [&] { return HasLocked(event); });
}

bool RecordingWorker::PrepareWithoutThread() {
    m_pThreadObj = this;
    return CreateQueue() == 1;
}

int RecordingWorker::Post(int cmd, void* data) {
    TIVThreadMessage msg;
    msg.TIVSetCmd(cmd);
    msg.TIVSetData(data);
    return TIVPostMessageToEngine(&msg);
}

// The message is owned here, so the command is read before the delete. Actions run between
// "handled 5" and "end 5", so a test that waits for the first can act while the command is still
// running.
void RecordingWorker::TIVOnMessageReceived(TIVThreadMessage* msg) {
    const int cmd = msg->TIVGetCmd();
    delete msg;
    m_log.Add("handled " + std::to_string(cmd));
    for (auto& [command, action] : m_actions)
        if (command == cmd) action(*this);
    m_log.Add("end " + std::to_string(cmd));
}

void RecordingWorker::TIVReleaseUnhandledMessage(MsgData* data) {
    m_log.Add("dropped " + std::to_string(data->m_nCmd));
}

// Lists handed over with a response are released only here, so pointers from Responses() are valid
// no longer than this object.
RecordingResponse::~RecordingResponse() {
    for (const RecordedResponse& response : m_responses)
        if (CarriesPlacementList(response.code))
            ReleasePlacementList(static_cast<TIVCollectionUtility*>(response.data));
}

void RecordingResponse::TIVResponseN(int code, void* data) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responses.push_back({code, data});
    m_changed.notify_all();
}

std::vector<int> RecordingResponse::CodesLocked() const {
    std::vector<int> codes;
    for (const RecordedResponse& response : m_responses) codes.push_back(response.code);
    return codes;
}

std::vector<int> RecordingResponse::Codes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return CodesLocked();
}

std::vector<RecordedResponse> RecordingResponse::Responses() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_responses;
}

// Returns the codes so far even when the wait runs out, so the caller has to check that the code
// is among them.
std::vector<int> RecordingResponse::WaitFor(int code) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, kWaitBound, [&] {
        return std::any_of(m_responses.begin(), m_responses.end(),
                           [&](const RecordedResponse& r) { return r.code == code; });
    });
    return CodesLocked();
}
