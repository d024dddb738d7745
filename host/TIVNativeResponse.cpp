/*
 * Turns the engine's response codes into a canvas and a queue of final answers, guarded by one
 * mutex. TIVResponseN runs the observer, records the code, prepares a canvas where one is due and
 * queues the answer, which WaitForFinal later takes. A placement list moves from the queue to
 * m_pPlacements and, through TakePlacements, to the caller. Attach must come before the first
 * response, or no canvas is made and creation does not start.
 */
#include "host/TIVNativeResponse.h"

#include <chrono>

#include "core/TIVCollectionUtility.h"
#include "engine/TIVEngineIntf.h"
#include "model/TIVConfig.h"

TIVNativeResponse::TIVNativeResponse() : m_pEngine(nullptr), m_pConfig(nullptr), m_pPlacements(nullptr) {}

// Lists still queued are released along with the last one taken; the wrapper drops its pointer
// because m_canvasMemory owns the pixels.
TIVNativeResponse::~TIVNativeResponse() {
    for (Answer& answer : m_answers) TIVReleasePlacementList(answer.placements);
    TIVReleasePlacementList(m_pPlacements);
    if (m_pCanvas) m_pCanvas->SetBufferPointer(nullptr);
}

void TIVNativeResponse::Attach(TIVEngineIntf* engine, TIVConfig* config) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pEngine = engine;
    m_pConfig = config;
}

void TIVNativeResponse::SetObserver(Observer observer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(observer);
}

bool TIVNativeResponse::IsFinal(int code) {
    return code != TIV_RESPONSE_INIT_COLLAGE_DONE && code != TIV_RESPONSE_ROI_PLACEMENT_DONE;
}

// A blank canvas of the configuration's size and format in memory of this host,
// stored as the output buffer (key 13). Replaces an earlier canvas.
void TIVNativeResponse::CreateCanvas(TIVConfig* config) {
    if (!config) return;
    const int width = *static_cast<int*>(config->GetConfig(TIV_CONFIG_COLLAGE_WIDTH));
    const int height = *static_cast<int*>(config->GetConfig(TIV_CONFIG_COLLAGE_HEIGHT));
    const e_TIVBufferPixelFormat format =
        *static_cast<e_TIVBufferPixelFormat*>(config->GetConfig(TIV_CONFIG_PIXEL_FORMAT));
    const int size = width > 0 && height > 0 ? TIVBufferByteSize(width, height, format) : -1;
    // An unusable size leaves an earlier canvas in place.
    if (size < 1) return;
    // The old wrapper must let go before the assignment below replaces the memory it points into.
    if (m_pCanvas) m_pCanvas->SetBufferPointer(nullptr);
    m_canvasMemory = TIVPixelMemory(static_cast<size_t>(size));
    if (!m_canvasMemory.Data()) {
        m_pCanvas.reset();
        // Otherwise the configuration could keep the address of the wrapper just destroyed.
        config->SetConfig(TIV_CONFIG_OUTPUT_BUFFER, 0);
        return;
    }
    m_pCanvas.reset(new TIVBuffer(size));
    m_pCanvas->SetBufferWidth(width);
    m_pCanvas->SetBufferHeight(height);
    m_pCanvas->SetBufferPixelFormat(format);
    m_pCanvas->SetBufferPointer(m_canvasMemory.Data());
    config->SetConfig(TIV_CONFIG_OUTPUT_BUFFER, reinterpret_cast<intptr_t>(m_pCanvas.get()));
}

void TIVNativeResponse::TIVResponseN(int code, void* data) {
    // Copied under the lock but called without it, so an observer may call Codes() or Canvas()
    // without deadlocking on m_mutex.
    Observer observer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        observer = m_observer;
    }
    if (observer) observer(code);
    TIVEngineIntf* engine;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        engine = m_pEngine;
        m_codes.push_back(code);
        if (code == TIV_RESPONSE_INIT_COLLAGE_DONE) CreateCanvas(m_pConfig);
        // This code is final too, so its canvas has to exist before the answer is queued below.
        if (code == TIV_RESPONSE_LOAD_ROI_INFO_DONE && engine) CreateCanvas(engine->GetConfig());
        // The engine releases its configuration with the collage.
        if (code == TIV_RESPONSE_EVENT_DEINIT_DONE) m_pConfig = nullptr;
        if (IsFinal(code)) {
            m_answers.push_back({code, static_cast<TIVCollectionUtility*>(data)});
            // Under the lock: a waiter woken by the final answer may destroy this
            // object as soon as it runs, so nothing here may touch it afterwards.
            m_answered.notify_all();
        }
    }
    // Posting only: the worker handles the command after this callback returns.
    if (code == TIV_RESPONSE_INIT_COLLAGE_DONE && engine) engine->CreateCollage();
}

int TIVNativeResponse::WaitForFinal(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition also covers answers queued before the wait began, whose notification nobody
    // heard.
    if (!m_answered.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !m_answers.empty(); }))
        return -1;
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    // An answer without a list keeps the previous one; an answer with a list releases it, ending
    // pointers got from Placements().
    if (answer.placements) {
        TIVReleasePlacementList(m_pPlacements);
        m_pPlacements = answer.placements;
    }
    return answer.code;
}

std::vector<int> TIVNativeResponse::Codes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_codes;
}

TIVCollectionUtility* TIVNativeResponse::Placements() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pPlacements;
}

TIVCollectionUtility* TIVNativeResponse::TakePlacements() {
    std::lock_guard<std::mutex> lock(m_mutex);
    TIVCollectionUtility* list = m_pPlacements;
    // Cleared so that neither a later answer nor the destructor releases the caller's list.
    m_pPlacements = nullptr;
    return list;
}

// The pointer is borrowed: creating another canvas destroys this wrapper.
TIVBuffer* TIVNativeResponse::Canvas() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pCanvas.get();
}
