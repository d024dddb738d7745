#include "NativeResponseHost.h"

#include <chrono>
#include <cstdint>
#include <cstring>

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVConfig.h"

namespace {

// A bound on every wait, so an engine that never answers fails its caller
// instead of hanging it; a 12-megapixel collage under a sanitizer stays well within.
constexpr std::chrono::seconds kAnswerBound{120};

bool IsFinal(int code) { return code != TIV_RESPONSE_INIT_COLLAGE_DONE && code != TIV_RESPONSE_ROI_PLACEMENT_DONE; }

int ConfigInt(TIVConfig* config, e_TIVConfigParam key) { return *static_cast<int*>(config->GetConfig(key)); }

}  // namespace

NativeResponseHost::NativeResponseHost()
    : m_engine(this), m_pConfig(nullptr), m_pCanvas(nullptr), m_bRunning(false) {}

NativeResponseHost::~NativeResponseHost() {
    if (m_bRunning) End();
    ReleaseCanvas();
}

int NativeResponseHost::Create(TIVConfig* config) {
    m_pConfig = config;
    const int result = m_engine.InitCollage(config);
    m_bRunning = result == 1;
    return result;
}

int NativeResponseHost::Load(const char* path, bool withoutBuffer) {
    char* text = const_cast<char*>(path);   // the engine copies the path
    const int result = withoutBuffer ? m_engine.LoadROIInfoWoBuffer(text) : m_engine.LoadROIInfo(text);
    m_bRunning = result == 1;
    return result;
}

int NativeResponseHost::End() {
    if (!m_bRunning || m_engine.DeInitCollage() != 1) return -2;
    m_bRunning = false;
    for (;;) {
        Answer answer = WaitForAnswer();
        if (answer.code == TIV_RESPONSE_EVENT_DEINIT_DONE) return 1;
        if (answer.code == 0) return -2;
    }
}

NativeResponseHost::Answer NativeResponseHost::WaitForAnswer() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_answered.wait_for(lock, kAnswerBound, [&] { return !m_answers.empty(); })) return Answer();
    Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

std::vector<int> NativeResponseHost::Codes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_codes;
}

TIVBuffer* NativeResponseHost::Canvas() const { return m_pCanvas; }

void NativeResponseHost::TIVResponseN(int code, void* data) {
    if (m_observer) m_observer(code);
    if (code == TIV_RESPONSE_INIT_COLLAGE_DONE) {
        CreateCanvas();
        m_engine.CreateCollage();
    }
    // The engine released its configuration with the collage.
    if (code == TIV_RESPONSE_EVENT_DEINIT_DONE) m_pConfig = nullptr;

    Answer answer;
    answer.code = code;
    if (CarriesPlacementList(code)) answer.placements.reset(static_cast<TIVCollectionUtility*>(data));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_codes.push_back(code);
    if (!IsFinal(code)) return;
    m_answers.push_back(std::move(answer));
    m_answered.notify_all();
}

// The canvas the configuration asks for, blank, in this host's memory. Without one
// the stitching stage has nowhere to paste, and the engine answers an error.
void NativeResponseHost::CreateCanvas() {
    ReleaseCanvas();
    const auto format = *static_cast<e_TIVBufferPixelFormat*>(m_pConfig->GetConfig(TIV_CONFIG_PIXEL_FORMAT));
    m_pCanvas = m_memory.NewImage(ConfigInt(m_pConfig, TIV_CONFIG_COLLAGE_WIDTH),
                                  ConfigInt(m_pConfig, TIV_CONFIG_COLLAGE_HEIGHT), format);
    if (m_pCanvas) std::memset(m_pCanvas->GetBuffer(), 0, static_cast<size_t>(m_pCanvas->GetBufferSize()));
    m_pConfig->SetConfig(TIV_CONFIG_OUTPUT_BUFFER, reinterpret_cast<intptr_t>(m_pCanvas));
}

void NativeResponseHost::ReleaseCanvas() {
    if (!m_pCanvas) return;
    m_pCanvas->SetBufferPointer(nullptr);
    delete m_pCanvas;
    m_pCanvas = nullptr;
    m_memory.ReleaseAll();
}
