// A TIVEngineThread whose loop runs on the test thread, with a response that
// follows a script: each step waits for one response code and then acts (posts
// the next command, changes the configuration, or stops the loop). So a whole
// command flow runs deterministically inside RunLoop(). A final response the
// script does not expect next stops the loop, so a broken flow cannot hang. The canvas the script
// creates on response 1 lives in the object, as host memory would.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/TIVBuffer.h"
#include "core/TIVResponse.h"
#include "engine/TIVEngineThread.h"

class TIVConfig;

class SynchronousEngine : public TIVResponse {
public:
    using Step = std::function<void(SynchronousEngine&, void* data)>;

    SynchronousEngine();
    ~SynchronousEngine();

    SynchronousEngine(const SynchronousEngine&) = delete;
    SynchronousEngine& operator=(const SynchronousEngine&) = delete;

    // When response `code` next arrives (after the earlier steps ran), run `step`.
    SynchronousEngine& Then(int code, Step step);
    int Post(int cmd, void* data = nullptr);
    // Handles the queue until the worker stops (a step calls Stop, or command 4).
    void RunLoop();

    void Stop();
    // Creates the canvas the configuration asks for and stores it as key 13.
    void AttachCanvas();
    TIVConfig* Config();
    TIVEngineThread& Thread();

    void TIVResponseN(int code, void* data) override;
    std::vector<int> Codes() const { return m_codes; }
    // Data of the first response with `code`; null when it carried none.
    void* DataOf(int code) const;

    // Ready-made steps.
    static Step PostCommand(int cmd, std::function<void*()> payload = nullptr);
    static Step StopLoop();

private:
    class LoopWorker;
    struct Pending {
        int code;
        Step step;
    };

    std::unique_ptr<LoopWorker> m_worker;
    std::vector<Pending> m_script;
    std::vector<int> m_codes;
    std::vector<std::pair<int, void*>> m_received;
    std::unique_ptr<TIVBuffer> m_canvas;
};
