#include "engine/TIVEngineThread.h"

#include <mutex>

#include "collage/TIVController.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVResponse.h"
#include "core/TIVString.h"
#include "core/TIVThreadMessage.h"
#include "core/TivInteger.h"
#include "model/TIVConfig.h"

namespace {

// Commands that act on an existing controller; the others create, end or need none.
bool NeedsController(int cmd) {
    switch (cmd) {
        case TIV_EVENT_INIT_COLLAGE:
        case TIV_EVENT_DEINIT_COLLAGE:
        case TIV_EVENT_ABLORT_APPLICATION:
        case TIV_EVENT_LOAD_ROI_INFO:
        case TIV_EVENT_LOAD_ROI_INFO_WO_BUFFER:
            return false;
        default:
            return cmd >= TIV_EVENT_INIT_COLLAGE && cmd <= TIV_EVENT_LOAD_DECODED_BUFFER_DATA;
    }
}

// The answer of a completed rebuild when an edit is pending, in priority order.
struct PendingEditResponse {
    bool TIVController::*pending;
    int response;
    bool withPlacementList;
};
constexpr PendingEditResponse kPendingEditResponses[] = {
    {&TIVController::m_bSwapPending, TIV_RESPONSE_ROI_SWAPPING_DONE, true},
    {&TIVController::m_bTranslatePending, TIV_RESPONSE_ROI_TRANSLATION_DONE, false},
    {&TIVController::m_bResizePending, TIV_RESPONSE_ROI_RESIZE_DONE, false},
    {&TIVController::m_bReplacePending, TIV_RESPONSE_ROI_REPLACE_DONE, true},
    {&TIVController::m_bAddPending, TIV_RESPONSE_ADD_IMAGE_DONE, true},
    {&TIVController::m_bDeletePending, TIV_RESPONSE_DELETE_IMAGE_DONE, true},
};

// What an edit whose payload is missing reports: a bad argument.
constexpr int kMissingPayload = -1;

int IntegerAt(void* array, int position) { return static_cast<TivInteger*>(array)[position].m_nValue; }

// The two items of a payload list of a TIVString and a `Second`; false when
// the list is missing, shorter or holds other types.
template <typename Second>
bool PayloadPair(void* data, TIVString*& first, Second*& second) {
    TIVCollectionUtility* list = static_cast<TIVCollectionUtility*>(data);
    if (!list || list->TIVGetCount() < 2) return false;
    first = dynamic_cast<TIVString*>(list->TIVGetAtPosition(0));
    second = dynamic_cast<Second*>(list->TIVGetAtPosition(1));
    return first && second;
}

// The path and index of a replace payload: a list of a TIVString and a TivInteger.
bool ReplaceArguments(void* data, const char*& path, int& index) {
    TIVString* text = nullptr;
    TivInteger* number = nullptr;
    if (!PayloadPair(data, text, number)) return false;
    path = text->m_pString;
    index = number->m_nValue;
    return true;
}

// The stages a run posts to itself; every other command comes from the host.
bool IsStage(int cmd) { return cmd >= TIV_EVENT_ROI_SELECTION && cmd <= TIV_EVENT_REPORT_RESULT; }

// Host commands wait for the run under way: an edit started in the middle of
// another edit's rebuild would change the model that rebuild is drawing. An
// abort ends the collage at once.
bool WaitsForRun(int cmd) { return !IsStage(cmd) && cmd != TIV_EVENT_ABLORT_APPLICATION; }

// The engine's process-wide state (the placement counter, the random and dump
// counters) belongs to one collage at a time: a collage's worker holds this for
// every command it handles, so the collages of a process take turns instead of
// mixing that state. The ROI selector's pool workers serve inside their
// collage's turn and take no turn of their own.
std::mutex& CollageTurns() {
    static std::mutex turns;
    return turns;
}

// The file and the stored name of a save payload: a list of two TIVStrings.
bool SaveArguments(void* data, const char*& path, const char*& name) {
    TIVString* file = nullptr;
    TIVString* stored = nullptr;
    if (!PayloadPair(data, file, stored)) return false;
    path = file->m_pString;
    name = stored->m_pString;
    return true;
}

}  // namespace

TIVEngineThread::TIVEngineThread() : m_pController(nullptr), m_pTIVConfig(nullptr), m_bRunUnderWay(false) {}

TIVEngineThread::TIVEngineThread(const char*, int) : TIVEngineThread() {}

TIVEngineThread::~TIVEngineThread() {
    TIVDebugMsgFlow("TIVEngineThread destructor called");
    // Set when the worker stopped before it could handle its abort command.
    delete m_pController;
    for (MsgData& waiting : m_waiting) TIVReleaseUnhandledMessage(&waiting);
}

// The configuration of TIV_EVENT_INIT_COLLAGE belongs to the controller once
// handled and the model of TIV_EVENT_ROI_SELECTION to the controller.
void TIVEngineThread::TIVReleasePayload(int cmd, void* data) {
    switch (cmd) {
        case TIV_EVENT_ROI_SWAPPING:
        case TIV_EVENT_ROI_TRANSLATION:
        case TIV_EVENT_ROI_RESIZE:
            delete[] static_cast<TivInteger*>(data);
            break;
        case TIV_EVENT_ROI_REPLACE:
            TIVDeleteList(static_cast<TIVCollectionUtility*>(data));
            break;
        case TIV_EVENT_ADD_IMAGE:
            delete static_cast<TIVString*>(data);
            break;
        case TIV_EVENT_DELETE_IMAGE:
            delete static_cast<TivInteger*>(data);
            break;
        case TIV_EVENT_SAVE_ROI_INFO:
            TIVDeleteList(static_cast<TIVCollectionUtility*>(data));
            break;
        case TIV_EVENT_LOAD_ROI_INFO:
        case TIV_EVENT_LOAD_ROI_INFO_WO_BUFFER:
            delete[] static_cast<char*>(data);
            break;
        default:
            break;
    }
}

TIVController* TIVEngineThread::TIVGetController() { return m_pController; }

void TIVEngineThread::TIVOnMessageReceived(TIVThreadMessage* msg) {
    if (!msg) return;
    const int cmd = msg->TIVGetCmd();
    void* data = msg->TIVGetData();
    delete msg;
    std::lock_guard<std::mutex> turn(CollageTurns());
    if (m_bRunUnderWay && WaitsForRun(cmd)) {
        TIVDebugMsgFlow("Async Message command = %d waits for the run under way", cmd);
        MsgData waiting;
        waiting.m_nCmd = cmd;
        waiting.m_pData = data;
        m_waiting.push_back(waiting);
        return;
    }
    Handle(cmd, data);
    HandleWaitingCommands();
}

// Every command handled either continues or starts a run (and then posts its
// next stage) or leaves none under way.
void TIVEngineThread::Handle(int cmd, void* data) {
    TIVDebugMsgFlow("Async Message command = %d", cmd);
    m_bRunUnderWay = false;
    if (NeedsController(cmd) && !m_pController) {
        // Only possible after the collage ended; its host expects no more answers.
        TIVDebugMsgException("TIVOnMessageReceived - no controller for command = %d", cmd);
    } else {
        Dispatch(cmd, data);
    }
    TIVReleasePayload(cmd, data);
}

// Once a run has answered, the commands that waited for it follow in posting
// order until one of them starts a run of its own; a collage that ended keeps
// them for the destructor to release.
void TIVEngineThread::HandleWaitingCommands() {
    while (!m_bRunUnderWay && !m_bExit && !m_waiting.empty()) {
        const MsgData next = m_waiting.front();
        m_waiting.pop_front();
        Handle(next.m_nCmd, next.m_pData);
    }
}

void TIVEngineThread::TIVReleaseUnhandledMessage(MsgData* data) {
    if (data->m_nCmd == TIV_EVENT_INIT_COLLAGE) {
        delete static_cast<TIVConfig*>(data->m_pData);   // no controller took it over
        return;
    }
    TIVReleasePayload(data->m_nCmd, data->m_pData);
}

void TIVEngineThread::Dispatch(int cmd, void* data) {
    switch (cmd) {
        case TIV_EVENT_INIT_COLLAGE:
            InitCollage(static_cast<TIVConfig*>(data));
            break;
        case TIV_EVENT_DEINIT_COLLAGE:
            DeInitCollage();
            break;
        case TIV_EVENT_ABLORT_APPLICATION:
            AbortCollage();
            break;
        case TIV_EVENT_LOAD_ROI_INFO:
        case TIV_EVENT_LOAD_ROI_INFO_WO_BUFFER:
            LoadRoiInfo(cmd, static_cast<const char*>(data));
            break;
        default:
            if (NeedsController(cmd)) DispatchToController(cmd, data);
            break;
    }
}

// The stages chain themselves by posting the next command; the edits set their
// pending flag and rebuild from stitching, or from placement when the number
// of pictures changed.
void TIVEngineThread::DispatchToController(int cmd, void* data) {
    TIVController& c = *m_pController;
    TIVImageAnalysisInfo* info = c.m_pImgAnalysisInfo;
    switch (cmd) {
        case TIV_EVENT_CREATE_COLLAGE:
            if (c.DoCreateCollage() == 1) {
                Post(TIV_EVENT_ROI_SELECTION, c.m_pImgAnalysisInfo);
            } else {
                Respond(TIV_RESPONSE_GENERIC_ERROR);
            }
            break;
        case TIV_EVENT_ROI_SELECTION:
            if (c.DoRoiSelection(info) == 1) {
                Post(TIV_EVENT_ROI_PLACEMENT);
            } else {
                Respond(TIV_RESPONSE_GENERIC_ERROR);
            }
            break;
        case TIV_EVENT_ROI_PLACEMENT:
            if (c.DoRoiPlacement(info) == 1) {
                Respond(TIV_RESPONSE_ROI_PLACEMENT_DONE);
                Post(TIV_EVENT_ROI_STITCHING);
            } else {
                Respond(TIV_RESPONSE_GENERIC_ERROR);
            }
            break;
        case TIV_EVENT_ROI_STITCHING:
            StitchRois();
            break;
        case TIV_EVENT_REPORT_RESULT:
            ReportResult();
            break;
        case TIV_EVENT_ROI_SWAPPING:
            RunEdit(c.m_bSwapPending, TIV_EVENT_ROI_STITCHING, [&] {
                return data ? c.DoRoiSwapping(info, IntegerAt(data, 0), IntegerAt(data, 1)) : kMissingPayload;
            });
            break;
        case TIV_EVENT_ROI_TRANSLATION:
            RunEdit(c.m_bTranslatePending, TIV_EVENT_ROI_STITCHING, [&] {
                return data ? c.DoRoiTranslation(info, IntegerAt(data, 0), IntegerAt(data, 1), IntegerAt(data, 2))
                            : kMissingPayload;
            });
            break;
        case TIV_EVENT_ROI_RESIZE:
            RunEdit(c.m_bResizePending, TIV_EVENT_ROI_STITCHING, [&] {
                return data ? c.DoRoiResize(info, IntegerAt(data, 0), IntegerAt(data, 1)) : kMissingPayload;
            });
            break;
        case TIV_EVENT_ROI_REPLACE:
            RunEdit(c.m_bReplacePending, TIV_EVENT_ROI_STITCHING, [&] {
                const char* path = nullptr;
                int index = 0;
                return ReplaceArguments(data, path, index) ? c.DoReplaceROI(info, path, index) : kMissingPayload;
            });
            break;
        case TIV_EVENT_ADD_IMAGE:
            RunEdit(c.m_bAddPending, TIV_EVENT_ROI_PLACEMENT, [&] {
                return data ? c.DoAddImage(info, static_cast<TIVString*>(data)->m_pString) : kMissingPayload;
            });
            break;
        case TIV_EVENT_DELETE_IMAGE:
            RunEdit(c.m_bDeletePending, TIV_EVENT_ROI_PLACEMENT, [&] {
                return data ? c.DoDeleteImage(info, static_cast<TivInteger*>(data)->m_nValue) : kMissingPayload;
            });
            break;
        case TIV_EVENT_SAVE_ROI_INFO: {
            const char* path = nullptr;
            const char* name = nullptr;
            const bool saved = SaveArguments(data, path, name) && c.DoSaveRoiInfo(info, path, name) == 1;
            Respond(saved ? TIV_RESPONSE_SAVE_ROI_INFO_DONE : TIV_RESPONSE_GENERIC_ERROR);
            break;
        }
        default:   // TIV_EVENT_LOAD_DECODED_BUFFER_DATA
            if (c.DoLoadDecodedBufferData() == 1) {
                Respond(TIV_RESPONSE_LOAD_DECODED_BUFFER_DATA_DONE, c.CreatePlacementInfoList(info));
            } else {
                Respond(TIV_RESPONSE_GENERIC_ERROR);
            }
            break;
    }
}

// The collage's response object is the context of its host calls, so a host
// serving several collages at once tells whose photo each call is for.
void TIVEngineThread::ReplaceController() {
    delete m_pController;
    m_pController = new TIVController(this);
    m_pController->m_pHostContext = m_pResponse;
}

void TIVEngineThread::InitCollage(TIVConfig* config) {
    ReplaceController();
    m_pTIVConfig = config;
    Respond(m_pController->DoInitCollage(config) == 1 ? TIV_RESPONSE_INIT_COLLAGE_DONE
                                                     : TIV_RESPONSE_GENERIC_ERROR);
}

void TIVEngineThread::DeInitCollage() {
    delete m_pController;
    m_pController = nullptr;
    m_pTIVConfig = nullptr;
    Respond(TIV_RESPONSE_EVENT_DEINIT_DONE);
    TIVDebugMsgFlow("[MC]TIVOnMessageReceived - TIV_EVENT_DEINIT_COLLAGE - Exit");
    m_bExit = true;
}

// The caller already set m_bExit; an abort is never answered.
void TIVEngineThread::AbortCollage() {
    if (!m_pController) return;
    m_pController->DoDeInitCollage();
    delete m_pController;
    m_pController = nullptr;
    m_pTIVConfig = nullptr;
}

void TIVEngineThread::LoadRoiInfo(int cmd, const char* path) {
    ReplaceController();
    if (m_pController->DoLoadRoiInfo(path) != 1) {
        Respond(TIV_RESPONSE_GENERIC_ERROR);
        return;
    }
    const int done = cmd == TIV_EVENT_LOAD_ROI_INFO ? TIV_RESPONSE_LOAD_ROI_INFO_DONE
                                                    : TIV_RESPONSE_LOAD_ROI_INFO_WO_BUFFER_DONE;
    Respond(done, m_pController->CreatePlacementInfoList(m_pController->m_pImgAnalysisInfo));
}

void TIVEngineThread::StitchRois() {
    const int result = m_pController->DoRoiStitching(m_pController->m_pImgAnalysisInfo);
    if (result == 1) {
        Post(TIV_EVENT_REPORT_RESULT);
    } else {
        Respond(result == 0 ? TIV_RESPONSE_STITCHING_FAILED : TIV_RESPONSE_GENERIC_ERROR);
    }
}

// The end of every successful run: the first pending edit names the answer,
// and a run without one was a creation.
void TIVEngineThread::ReportResult() {
    TIVImageAnalysisInfo* info = m_pController->m_pImgAnalysisInfo;
    for (const PendingEditResponse& entry : kPendingEditResponses) {
        bool& pending = m_pController->*entry.pending;
        if (!pending) continue;
        pending = false;
        Respond(entry.response, entry.withPlacementList ? m_pController->CreatePlacementInfoList(info) : nullptr);
        return;
    }
    Respond(TIV_RESPONSE_CREATE_COLLAGE_DONE, m_pController->CreatePlacementInfoList(info));
}

// A successful edit rebuilds from `nextCmd` on; a failed one is answered at
// once and leaves no edit pending.
void TIVEngineThread::RunEdit(bool& pending, int nextCmd, const std::function<int()>& edit) {
    pending = true;
    if (edit() == 1) {
        Post(nextCmd);
        return;
    }
    pending = false;
    Respond(TIV_RESPONSE_EDITING_OPERATION_FAILED);
}

// Chains a stage to this worker; a stage that cannot be queued ends the run
// with an error answer instead of leaving the host waiting.
void TIVEngineThread::Post(int cmd, void* data) {
    TIVThreadMessage msg;
    msg.TIVSetCmd(cmd);
    msg.TIVSetData(data);
    if (TIVPostMessageToEngine(&msg) == 1) {
        m_bRunUnderWay = true;
        return;
    }
    TIVDebugMsgException("TIVOnMessageReceived - cannot post command = %d", cmd);
    Respond(TIV_RESPONSE_GENERIC_ERROR);
}

void TIVEngineThread::Respond(int code, void* data) {
    TIVThreadMessage msg;
    msg.TIVSetCmd(code);
    msg.TIVSetData(data);
    TIVPostMessageToApplication(msg);
}
