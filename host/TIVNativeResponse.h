// The response side of a native host: on response 1 (and 15, a loaded collage)
// it creates the canvas in memory it owns, stores it as the configuration's
// output buffer and, for 1, starts creation; it queues every final answer with
// the placement list it carries for the host's thread to take in order. The
// callback runs on the engine's worker and never blocks on it; the waits run on
// the host's own thread. The canvas stays valid until this object is destroyed,
// which must happen after the engine has answered the de-init (3).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/TIVBuffer.h"
#include "core/TIVPixelMemory.h"
#include "core/TIVResponse.h"
#include "model/TivROIInfo.h"

class TIVCollectionUtility;
class TIVConfig;
class TIVEngineIntf;

class TIVNativeResponse : public TIVResponse {
public:
    // Sees every response code on the worker thread before it is handled.
    using Observer = std::function<void(int code)>;

    TIVNativeResponse();
    ~TIVNativeResponse();

    TIVNativeResponse(const TIVNativeResponse&) = delete;
    TIVNativeResponse& operator=(const TIVNativeResponse&) = delete;

    // The engine this host drives and the configuration it handed to
    // InitCollage (null for a loaded collage: the engine's own is used).
    void Attach(TIVEngineIntf* engine, TIVConfig* config);
    void SetObserver(Observer observer);

    void TIVResponseN(int code, void* data) override;

    // Takes the next final answer (any code but 1 and 4) in arrival order and
    // returns its code, or -1 when none arrives within `timeoutMs`. Its
    // placement list, if it carried one, becomes Placements().
    int WaitForFinal(int timeoutMs = 600000);
    // Every code received, in order.
    std::vector<int> Codes() const;
    // The placement list of the latest taken answer that carried one (owned
    // here until taken), or null.
    TIVCollectionUtility* Placements() const;
    // Hands that list over to the caller (who releases it with TIVReleasePlacementList).
    TIVCollectionUtility* TakePlacements();
    // The canvas wrapper (null before response 1 or 15).
    TIVBuffer* Canvas() const;

private:
    struct Answer {
        int code;
        TIVCollectionUtility* placements;
    };

    static bool IsFinal(int code);
    void CreateCanvas(TIVConfig* config);

    mutable std::mutex m_mutex;
    std::condition_variable m_answered;
    TIVEngineIntf* m_pEngine;
    TIVConfig* m_pConfig;
    Observer m_observer;
    std::vector<int> m_codes;
    std::deque<Answer> m_answers;
    TIVCollectionUtility* m_pPlacements;
    // Arrives zeroed (a blank canvas costs no pass over its megabytes), in huge
    // pages where the system has them.
    TIVPixelMemory m_canvasMemory;
    std::unique_ptr<TIVBuffer> m_pCanvas;
};
