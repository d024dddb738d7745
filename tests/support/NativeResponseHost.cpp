#include "NativeResponseHost.h"

namespace {
// A bound on every wait, so an engine that never answers fails its caller
// instead of hanging it; a 12-megapixel collage under a sanitizer stays well within.
constexpr int kAnswerBoundMs = 120000;
}  // namespace

NativeResponseHost::NativeResponseHost() : m_engine(&m_response), m_bRunning(false) {}

NativeResponseHost::~NativeResponseHost() {
    if (m_bRunning) End();
}

int NativeResponseHost::Create(TIVConfig* config) {
    m_response.Attach(&m_engine, config);
    const int result = m_engine.InitCollage(config);
    m_bRunning = result == 1;
    return result;
}

int NativeResponseHost::Load(const char* path, bool withoutBuffer) {
    m_response.Attach(&m_engine, nullptr);
    char* text = const_cast<char*>(path);   // the engine copies the path
    const int result = withoutBuffer ? m_engine.LoadROIInfoWoBuffer(text) : m_engine.LoadROIInfo(text);
    m_bRunning = result == 1;
    return result;
}

int NativeResponseHost::End() {
    if (!m_bRunning || m_engine.DeInitCollage() != 1) return -2;
    m_bRunning = false;
    for (;;) {
        const Answer answer = WaitForAnswer();
        if (answer.code == TIV_RESPONSE_EVENT_DEINIT_DONE) return 1;
        if (answer.code == 0) return -2;
    }
}

NativeResponseHost::Answer NativeResponseHost::WaitForAnswer() {
    Answer answer;
    const int code = m_response.WaitForFinal(kAnswerBoundMs);
    answer.code = code < 0 ? 0 : code;
    if (CarriesPlacementList(answer.code)) answer.placements.reset(m_response.TakePlacements());
    return answer;
}
