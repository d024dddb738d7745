// A native host of one collage, doing for its own memory what the Java bridge
// does: it owns the engine interface, creates the canvas in host memory on
// response 1 (stored as the output buffer of the configuration) and starts the
// creation, and hands every final response to the thread waiting for it. The
// response callback runs on the engine's worker and never blocks; every other
// operation belongs to one host thread.
//
//   NativeResponseHost host;
//   host.Create(config);                        // the engine takes over `config`
//   NativeResponseHost::Answer a = host.WaitForAnswer();   // e.g. 2 with its records
//   host.Engine().SwapRoiAndRecreateCollage(0, 1); ...
//   host.End();                                 // de-initialise, wait for 3
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "PlacementList.h"
#include "engine/TIVEngineIntf.h"
#include "engine/TIVResponse.h"
#include "pixel/TIVHostImageStore.h"

class TIVBuffer;
class TIVConfig;

class NativeResponseHost : public TIVResponse {
public:
    // A final response: its code and, for the codes that carry one, the placement records.
    struct Answer {
        int code = 0;   // 0 when no answer came within the wait bound
        PlacementListPtr placements;
    };
    // Sees every response on the worker thread before the host handles it.
    using Observer = std::function<void(int code)>;

    NativeResponseHost();
    ~NativeResponseHost();   // ends a collage that is still running

    NativeResponseHost(const NativeResponseHost&) = delete;
    NativeResponseHost& operator=(const NativeResponseHost&) = delete;

    // Initialises a collage from `config`; the creation follows response 1.
    // InitCollage's result.
    int Create(TIVConfig* config);
    // Rebuilds a saved collage from the file at `path` (answered 15, or 18
    // without an output buffer); the load operation's result.
    int Load(const char* path, bool withoutBuffer = false);
    // De-initialises and waits for response 3: 1, or -2 when no collage runs
    // or the answer did not come.
    int End();

    // The next final response (everything but 1 and 4), in arrival order.
    Answer WaitForAnswer();
    std::vector<int> Codes() const;   // every response so far, in order
    // The canvas of the running collage; null before response 1 or when it
    // could not be made.
    TIVBuffer* Canvas() const;
    TIVEngineIntf& Engine() { return m_engine; }
    void SetObserver(Observer observer) { m_observer = std::move(observer); }

    void TIVResponseN(int code, void* data) override;

private:
    void CreateCanvas();
    void ReleaseCanvas();

    TIVEngineIntf m_engine;
    TIVConfig* m_pConfig;   // the engine's, until response 3
    TIVHostImageStore m_memory;
    TIVBuffer* m_pCanvas;   // wrapper over m_memory
    Observer m_observer;
    bool m_bRunning;

    mutable std::mutex m_mutex;
    std::condition_variable m_answered;
    std::vector<int> m_codes;
    std::deque<Answer> m_answers;
};
