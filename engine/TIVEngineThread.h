// The engine's worker: runs one collage's commands on its own thread, chaining the stages
// by posting to itself and answering through the response callback. Owns the controller and
// every posted payload.
// A host command that arrives while a run (a creation or an edit's rebuild) is under way
// waits until that run has answered, so commands posted back to back are carried out one
// after another, in posting order, each answered on its own.
#pragma once

#include <deque>
#include <functional>

#include "core/TIVOsAL.h"

class TIVConfig;
class TIVController;

// Command numbers; the payload of each is created by TIVEngineIntf.
enum e_TIVEventType {
    TIV_EVENT_INIT_COLLAGE = 2,
    TIV_EVENT_CREATE_COLLAGE = 3,
    TIV_EVENT_DEINIT_COLLAGE = 4,
    TIV_EVENT_ROI_SELECTION = 5,
    TIV_EVENT_ROI_PLACEMENT = 6,
    TIV_EVENT_ROI_STITCHING = 7,
    TIV_EVENT_REPORT_RESULT = 8,
    TIV_EVENT_ABLORT_APPLICATION = 9,
    TIV_EVENT_ROI_SWAPPING = 10,
    TIV_EVENT_ROI_TRANSLATION = 11,
    TIV_EVENT_ROI_RESIZE = 12,
    // 13 is free: the ROI selector's pool runs its searches as jobs of its own workers.
    TIV_EVENT_ROI_REPLACE = 14,
    TIV_EVENT_ADD_IMAGE = 15,
    TIV_EVENT_DELETE_IMAGE = 16,
    TIV_EVENT_SAVE_ROI_INFO = 17,
    TIV_EVENT_LOAD_ROI_INFO = 18,
    TIV_EVENT_LOAD_ROI_INFO_WO_BUFFER = 19,
    TIV_EVENT_LOAD_DECODED_BUFFER_DATA = 20,
};

class TIVEngineThread : public TIVOsAL {
public:
    TIVEngineThread();
    TIVEngineThread(const char* file, int line);   // debugging position, ignored
    ~TIVEngineThread() override;   // also releases a controller that no command released

    // Handles one command, releases its payload and deletes `msg`; null is ignored.
    void TIVOnMessageReceived(TIVThreadMessage* msg) override;
    using TIVOsAL::TIVOnMessageReceived;

    TIVController* TIVGetController();

    // Releases what TIVEngineIntf allocated as the payload of `cmd`; payloads
    // that belong to someone else (configuration, model, image) are left alone.
    static void TIVReleasePayload(int cmd, void* data);

protected:
    void TIVReleaseUnhandledMessage(MsgData* data) override;

private:
    void Handle(int cmd, void* data);
    void HandleWaitingCommands();
    void Dispatch(int cmd, void* data);
    void DispatchToController(int cmd, void* data);
    void InitCollage(TIVConfig* config);
    void DeInitCollage();
    void AbortCollage();
    void LoadRoiInfo(int cmd, const char* path);
    void StitchRois();
    void ReportResult();
    void RunEdit(bool& pending, int nextCmd, const std::function<int()>& edit);
    void ReplaceController();
    void Post(int cmd, void* data = nullptr);
    void Respond(int code, void* data = nullptr);

    TIVController* m_pController;   // owned
    TIVConfig* m_pTIVConfig;        // not owned
    bool m_bRunUnderWay;             // the last command handled posted the next stage of its run
    std::deque<MsgData> m_waiting;   // host commands held back, in posting order; payloads owned
};
