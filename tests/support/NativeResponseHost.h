// A native host of one collage for tests: the engine interface plus the native
// response host (host/TIVNativeResponse), which creates the canvas on response 1
// and starts the creation. Every final answer is handed, with its placement
// records, to the thread waiting for it; every operation belongs to one host thread.
//
//   NativeResponseHost host;
//   host.Create(config);                        // the engine takes over `config`
//   NativeResponseHost::Answer a = host.WaitForAnswer();   // e.g. 2 with its records
//   host.Engine().SwapRoiAndRecreateCollage(0, 1); ...
//   host.End();                                 // de-initialise, wait for 3
#pragma once

#include <vector>

#include "PlacementList.h"
#include "engine/TIVEngineIntf.h"
#include "host/TIVNativeResponse.h"

class TIVBuffer;
class TIVConfig;

class NativeResponseHost {
public:
    // A final response: its code and, for the codes that carry one, the placement records.
    struct Answer {
        int code = 0;   // 0 when no answer came within the wait bound
        PlacementListPtr placements;
    };
    using Observer = TIVNativeResponse::Observer;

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
    std::vector<int> Codes() const { return m_response.Codes(); }   // every response so far
    // The canvas of the running collage; null before response 1 or when it
    // could not be made.
    TIVBuffer* Canvas() const { return m_response.Canvas(); }
    TIVEngineIntf& Engine() { return m_engine; }
    void SetObserver(Observer observer) { m_response.SetObserver(std::move(observer)); }

private:
    TIVNativeResponse m_response;   // declared first: outlives the engine interface
    TIVEngineIntf m_engine;
    bool m_bRunning;
};
