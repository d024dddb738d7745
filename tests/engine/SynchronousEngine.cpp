/*
 * Runs an engine worker's message loop on the calling thread and steers it by the answers it
 * gives. RunLoop enters TIVOsAL::ThreadEntryPoint. The worker's answers come back through
 * TIVResponseN, which records them and runs the front step of the script when the code matches,
 * and that step posts the next command or sets the exit flag. The script and at least one command
 * must be in place before RunLoop, because nothing else can feed the loop once it runs.
 */
#include "SynchronousEngine.h"

#include "PlacementList.h"

#include <cstdint>

#include "collage/TIVController.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVThreadMessage.h"
#include "model/TIVConfig.h"

// Exposes the queue set-up so the loop can run without a thread of its own.
class SynchronousEngine::LoopWorker : public TIVEngineThread {
public:
    // The worker handles its own messages, and the unique_ptr owns it, so the loop must not delete
    // it on exit.
    bool Prepare() {
        m_pThreadObj = this;
        m_bDeleteOnExit = false;
        return CreateQueue() == 1;
    }
};

SynchronousEngine::SynchronousEngine() : m_worker(new LoopWorker()) {
    m_worker->Prepare();
    m_worker->m_pResponse = this;
}

// The worker goes first: its controller's configuration points at the canvas.
SynchronousEngine::~SynchronousEngine() {
    m_worker.reset();
    // The recorded lists are owned here, so a step must not release one and a pointer from DataOf
    // lives as long as this object.
    for (const auto& [code, data] : m_received)
        if (CarriesPlacementList(code)) ReleasePlacementList(static_cast<TIVCollectionUtility*>(data));
}

SynchronousEngine& SynchronousEngine::Then(int code, Step step) {
    m_script.push_back({code, std::move(step)});
    return *this;
}

int SynchronousEngine::Post(int cmd, void* data) {
    TIVThreadMessage msg;
    msg.TIVSetCmd(cmd);
    msg.TIVSetData(data);
    return m_worker->TIVPostMessageToEngine(&msg);
}

void SynchronousEngine::RunLoop() { TIVOsAL::ThreadEntryPoint(m_worker.get()); }

// Only sets the flag. Messages of the running pass are still handled before the loop looks at it.
void SynchronousEngine::Stop() { m_worker->m_bExit = true; }

TIVEngineThread& SynchronousEngine::Thread() { return *m_worker; }

TIVConfig* SynchronousEngine::Config() {
    TIVController* controller = m_worker->TIVGetController();
    return controller ? controller->GetConfig() : nullptr;
}

// Needs a configuration, so the init command must have been handled before. A second call frees
// the earlier canvas and stores the new address.
void SynchronousEngine::AttachCanvas() {
    TIVConfig* config = Config();
    const int width = *static_cast<int*>(config->GetConfig(TIV_CONFIG_COLLAGE_WIDTH));
    const int height = *static_cast<int*>(config->GetConfig(TIV_CONFIG_COLLAGE_HEIGHT));
    const auto format = *static_cast<e_TIVBufferPixelFormat*>(config->GetConfig(TIV_CONFIG_PIXEL_FORMAT));
    m_canvas.reset(new TIVBuffer(width, height, format));
    config->SetConfig(TIV_CONFIG_OUTPUT_BUFFER, reinterpret_cast<intptr_t>(m_canvas.get()));
}

void SynchronousEngine::TIVResponseN(int code, void* data) {
    m_codes.push_back(code);
    m_received.emplace_back(code, data);
    // Only the front entry can match, even if a later one waits for this code. The two codes
    // excepted below are intermediate answers that a script may leave out.
    if (m_script.empty() || m_script.front().code != code) {
        // The flow left the script: stop rather than wait for a step that never comes.
        if (code != TIV_RESPONSE_INIT_COLLAGE_DONE && code != TIV_RESPONSE_ROI_PLACEMENT_DONE) Stop();
        return;
    }
    // Moved out and erased before it runs, because the step may call Then, which can reallocate
    // m_script.
    Step step = std::move(m_script.front().step);
    m_script.erase(m_script.begin());
    step(*this, data);
}

// Also null when the code never arrived; Codes() tells the two cases apart.
void* SynchronousEngine::DataOf(int code) const {
    for (const auto& [received, data] : m_received)
        if (received == code) return data;
    return nullptr;
}

// The payload is built when the step runs, so a step that is never reached allocates nothing.
SynchronousEngine::Step SynchronousEngine::PostCommand(int cmd, std::function<void*()> payload) {
    return [cmd, payload](SynchronousEngine& engine, void*) { engine.Post(cmd, payload ? payload() : nullptr); };
}

SynchronousEngine::Step SynchronousEngine::StopLoop() {
    return [](SynchronousEngine& engine, void*) { engine.Stop(); };
}
