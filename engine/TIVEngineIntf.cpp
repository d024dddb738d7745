/*
 * Turns host calls into commands for one worker thread. A call checks its arguments, packs them
 * into a heap payload whose shape depends on the command, and hands both to Post; the worker
 * unpacks and releases them later. The calls share m_pEngineThread, where null means there is no
 * worker to post to. InitCollage or one of the two LoadROIInfo calls must come first to start a
 * worker, and DeInitCollage or AbortCollage makes the interface forget it again.
 */
#include "engine/TIVEngineIntf.h"

#include "collage/TIVController.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVString.h"
#include "core/TIVStringUtility.h"
#include "core/TIVThreadMessage.h"
#include "core/TivInteger.h"
#include "engine/TIVEngineThread.h"
#include "model/TIVConfig.h"

namespace {

// `path` must not be null; the callers test for that first.
bool IsEmpty(const char* path) { return path[0] == '\0'; }

bool ShowsTooMany(TIVConfig* config) {
    // A null configuration is not refused here and travels on to the worker. Otherwise the limit
    // itself is allowed: 100 photos pass, 101 are refused.
    if (!config) return false;
    const int shown = *static_cast<int*>(config->GetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES));
    if (shown <= kTIVMostPhotosShown) return false;
    TIVDebugMsgException("TIVEngineIntf::InitCollage refuses %d photos shown: a collage shows at most %d", shown,
                         kTIVMostPhotosShown);
    return true;
}

// The replace payload: a list of the copied path and the index, in that order.
TIVCollectionUtility* NewReplacePayload(int index, const char* path) {
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    // The worker casts position 0 to TIVString and position 1 to TivInteger, so swapping these
    // inserts would make each replace end as a failed edit.
    list->TIVInsertItem(TIVString::Copy(path));
    list->TIVInsertItem(new TivInteger(index));
    return list;
}

// The file a save writes and the name it stores: a list of two TIVStrings.
TIVCollectionUtility* NewSavePayload(const char* path, const char* name) {
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    // Both items have the same type, so the worker's type check could not notice a swap: the file
    // to write must go in first, the name to store second.
    list->TIVInsertItem(TIVString::Copy(path));
    list->TIVInsertItem(TIVString::Copy(name));
    return list;
}

}  // namespace

TIVEngineIntf::TIVEngineIntf(TIVResponse* response) : m_pResponse(response), m_pEngineThread(nullptr) {}

TIVEngineIntf::TIVEngineIntf(const char*, int, TIVResponse* response) : TIVEngineIntf(response) {}

int TIVEngineIntf::InitCollage(TIVConfig* config) {
    TIVDebugMsgFlow("TIVEngineIntf::InitCollage Enter");
    // A second collage is refused while a worker is held; DeInitCollage or AbortCollage has to
    // come first.
    if (m_pEngineThread) {
        TIVDebugMsgFlow("TIVEngineIntf::InitCollage Failed");
        return -2;
    }
    // Checked before a worker exists, so a refusal has nothing to undo.
    if (ShowsTooMany(config)) return -2;
    TIVEngineThread* worker = nullptr;
    if (StartWorker(worker) != 1) return -2;
    TIVDebugMsgFlow("TIVEngineIntf::InitCollage posting mesaage");
    // Set before the post because Post reaches the worker through this member.
    m_pEngineThread = worker;
    // If this fails, Post's release step leaves `config` alone, since TIVReleasePayload has no
    // case for this command.
    if (Post(TIV_EVENT_INIT_COLLAGE, config) == 1) return 1;
    m_pEngineThread = nullptr;
    worker->m_bExit = true;   // the idle worker deletes itself; the caller keeps `config`
    return -2;
}

int TIVEngineIntf::CreateCollage() {
    if (!m_pEngineThread) {
        TIVDebugMsgFlow("TIVEngineIntf::CreateCollage failed");
        return -2;
    }
    return Post(TIV_EVENT_CREATE_COLLAGE, nullptr);
}

// The worker answers and then deletes itself, so the interface forgets it
// before posting: nothing can reach a stopped worker, and `this` is not
// touched after the post (the host may delete it on the answer).
int TIVEngineIntf::DeInitCollage() {
    if (!m_pEngineThread) {
        TIVDebugMsgFlow("TIVEngineIntf::DeInitCollage failed");
        return -2;
    }
    TIVEngineThread* worker = m_pEngineThread;
    m_pEngineThread = nullptr;
    // Built by hand because Post goes through m_pEngineThread, which is already null here.
    TIVThreadMessage msg;
    msg.TIVSetCmd(TIV_EVENT_DEINIT_COLLAGE);
    if (worker->TIVPostMessageToEngine(&msg) != 1) {
        m_pEngineThread = worker;   // nothing was queued: the worker still runs
        return -2;
    }
    return 1;
}

int TIVEngineIntf::AbortCollage() {
    if (!m_pEngineThread) {
        TIVDebugMsgFlow("TIVEngineIntf::AbortCollage failed");
        return -2;
    }
    TIVEngineThread* worker = m_pEngineThread;
    // Unlike in DeInitCollage, the worker is not put back when the post fails, because its stop
    // flag is set in either case.
    m_pEngineThread = nullptr;
    TIVThreadMessage msg;
    msg.TIVSetCmd(TIV_EVENT_ABLORT_APPLICATION);
    // The stop flag is set even when the command cannot be queued.
    return worker->TIVStopAndPostMessage(&msg);
}

int TIVEngineIntf::SwapRoiAndRecreateCollage(int first, int second) {
    if (!m_pEngineThread) {
        TIVDebugMsgFlow("TIVEngineIntf::SwapRoiAndRecreateCollage failed");
        return -2;
    }
    if (first < 0 || second < 0) {
        TIVDebugMsgFlow("TIVEngineIntf::SwapRoiAndRecreateCollage wrong index");
        return -2;
    }
    // The worker reads the values by position and TIVReleasePayload frees them with delete[], so
    // they must be one new[] array in this order.
    return Post(TIV_EVENT_ROI_SWAPPING, new TivInteger[2]{TivInteger(first), TivInteger(second)});
}

int TIVEngineIntf::TranslateRoiAndRecreateCollage(int index, int dx, int dy) {
    if (!m_pEngineThread) {
        TIVDebugMsgFlow("TIVEngineIntf::TranslateRoiAndRecreateCollage failed");
        return -2;
    }
    if (index < 0) {
        TIVDebugMsgFlow("TIVEngineIntf::TranslateRoiAndRecreateCollage wrong index");
        return -2;
    }
    // Only the index is checked above; the offsets may be negative and go through as they are.
    return Post(TIV_EVENT_ROI_TRANSLATION, new TivInteger[3]{TivInteger(index), TivInteger(dx), TivInteger(dy)});
}

int TIVEngineIntf::ResizeRoiAndRecreateCollage(int index, int value) {
    if (!m_pEngineThread) {
        TIVDebugMsgFlow("TIVEngineIntf::ResizeRoiAndRecreateCollage failed");
        return -2;
    }
    if (index < 0) {
        TIVDebugMsgFlow("TIVEngineIntf::ResizeRoiAndRecreateCollage wrong index");
        return -2;
    }
    return Post(TIV_EVENT_ROI_RESIZE, new TivInteger[2]{TivInteger(index), TivInteger(value)});
}

int TIVEngineIntf::ReplaceROI(int index, char* path) {
    if (!path || index < 0) {
        TIVDebugMsgFlow("TIVEngineIntf::ReplaceROI wrong index or filepath is null");
        return -2;
    }
    if (IsEmpty(path)) {
        TIVDebugMsgFlow("TIVEngineIntf::ReplaceROI wrong filepath");
        return -2;
    }
    if (!m_pEngineThread) {
        TIVDebugMsgFlow("TIVEngineIntf::ReplaceROI Failed");
        return -2;
    }
    // The payload holds a copy of the path, so the caller may reuse or free its own text once this
    // returns. It is built only after the checks, so an early return leaves nothing to release.
    return Post(TIV_EVENT_ROI_REPLACE, NewReplacePayload(index, path));
}

int TIVEngineIntf::AddImage(char* path) {
    if (!path) {
        TIVDebugMsgFlow("TIVEngineIntf::AddImage filepath is null");
        return -2;
    }
    if (IsEmpty(path)) {
        TIVDebugMsgFlow("TIVEngineIntf::AddImage filepath is wrong");
        return -2;
    }
    if (!m_pEngineThread) {
        TIVDebugMsgFlow("TIVEngineIntf::AddImage Failed");
        return -2;
    }
    // A single TIVString, not a list: the release for this command is a plain delete of that type.
    return Post(TIV_EVENT_ADD_IMAGE, TIVString::Copy(path));
}

int TIVEngineIntf::DeleteImage(int index) {
    if (!m_pEngineThread) {
        TIVDebugMsgFlow("TIVEngineIntf::DeleteImage Failed");
        return -2;
    }
    if (index < 0) {
        TIVDebugMsgFlow("TIVEngineIntf::DeleteImage failed wrong index");
        return -2;
    }
    // One object from plain new, matching the delete for this command, where swap, translate and
    // resize use arrays.
    return Post(TIV_EVENT_DELETE_IMAGE, new TivInteger(index));
}

// The file written and the name stored are the same here.
int TIVEngineIntf::SaveROIInfo(char* path) { return SaveROIInfoAs(path, path); }

int TIVEngineIntf::SaveROIInfoAs(char* path, char* name) {
    if (!m_pEngineThread) {
        TIVDebugMsgFlow("TIVEngineIntf::SaveROIInfo Failed");
        return -2;
    }
    if (!path || !name) {
        TIVDebugMsgFlow("TIVEngineIntf::SaveROIInfo Failed file path is null");
        return -2;
    }
    if (IsEmpty(path) || IsEmpty(name)) {
        TIVDebugMsgFlow("TIVEngineIntf::SaveROIInfo Failed file path is wrong");
        return -2;
    }
    return Post(TIV_EVENT_SAVE_ROI_INFO, NewSavePayload(path, name));
}

// Both load calls share one path and differ in the command, from which the worker picks its answer
// code.
int TIVEngineIntf::LoadROIInfo(char* path) { return StartLoadWorker(TIV_EVENT_LOAD_ROI_INFO, path); }

int TIVEngineIntf::LoadROIInfoWoBuffer(char* path) {
    return StartLoadWorker(TIV_EVENT_LOAD_ROI_INFO_WO_BUFFER, path);
}

int TIVEngineIntf::LoadDecodedBufferData() {
    if (!m_pEngineThread) return -2;
    return Post(TIV_EVENT_LOAD_DECODED_BUFFER_DATA, nullptr);
}

TIVConfig* TIVEngineIntf::GetConfig() {
    if (!m_pEngineThread) return nullptr;
    // The worker creates the controller when it handles the first command, so this can still be
    // null just after InitCollage returned 1. The configuration is the controller's, and the
    // caller must not delete it.
    TIVController* controller = m_pEngineThread->TIVGetController();
    return controller ? controller->GetConfig() : nullptr;
}

TIVResponse* TIVEngineIntf::GetTIVApplicationContext() { return m_pResponse; }

// 1 with `worker` running, else -2 with nothing left behind.
int TIVEngineIntf::StartWorker(TIVEngineThread*& worker) {
    worker = new TIVEngineThread();
    if (worker->TIVCreateThread(m_pResponse, "TivEngineThread", worker) != 1) {
        TIVDebugMsgFlow("TIVEngineIntf::TIVCreateThread Failure ");
        delete worker;   // it has no thread
        worker = nullptr;
        return -2;
    }
    // From here on a thread exists, so a failure can no longer be cleaned up with delete as above.
    if (worker->TIVStartThread() != 1) {
        TIVDebugMsgFlow("TIVEngineIntf::TIVStartThread Failure ");
        worker->m_bExit = true;   // its thread deletes it
        worker = nullptr;
        return -2;
    }
    TIVDebugMsgFlow("TIVEngineIntf::TIVStartThread SUCCESS ");
    return 1;
}

// A loaded collage always gets a fresh worker; one still running is stopped
// first, without an answer, so that it does not outlive the interface.
int TIVEngineIntf::StartLoadWorker(int cmd, char* path) {
    if (!path) {
        TIVDebugMsgFlow("TIVEngineIntf::LoadROIInfo Failed file path is null");
        return -2;
    }
    if (IsEmpty(path)) {
        TIVDebugMsgFlow("TIVEngineIntf::LoadROIInfo Failed file path is wrong");
        return -2;
    }
    TIVDebugMsgFlow("TIVEngineIntf::LoadROIInfo ");
    // AbortCollage also clears m_pEngineThread, so if the new worker fails to start, the interface
    // is left without one. Bad paths were refused before this, so they do not cost the host its
    // running collage.
    if (m_pEngineThread) AbortCollage();
    TIVEngineThread* worker = nullptr;
    if (StartWorker(worker) != 1) return -2;
    m_pEngineThread = worker;
    // A plain char array, not a TIVString: the worker reads it as text and TIVReleasePayload frees
    // it with delete[].
    return Post(cmd, TIVStringUtility::TIVStrdup(path));
}

// Queues `cmd` for the worker, which then owns `data`; a payload that cannot
// be queued is released here.
int TIVEngineIntf::Post(int cmd, void* data) {
    // A local carrier that does not own `data`, so its end on return leaves the payload untouched.
    TIVThreadMessage msg;
    msg.TIVSetCmd(cmd);
    msg.TIVSetData(data);
    // m_pEngineThread must be set; the callers have tested it or just stored a new worker.
    const int result = m_pEngineThread->TIVPostMessageToEngine(&msg);
    // After a result of 1 `data` must not be touched, as the worker may already have released it.
    // Commands posted with null pass through the release without effect.
    if (result != 1) TIVEngineThread::TIVReleasePayload(cmd, data);
    return result;
}
