/*
 * Sets up a controller with nothing built and tears down whatever it holds by the end.
 * DoDeInitCollage, which the destructor also runs, releases the model first and then the stage
 * objects and the configuration. Pointers are cleared as their objects go, so teardown can be
 * repeated or run on a controller that never built anything. Pixel memory is detached from the
 * images before they are removed.
 */
#include "collage/TIVController.h"

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "layout/TIVROIPlacement.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "ranking/TIVImgRanker.h"
#include "roi/TIVROISelector.h"
#include "stitching/TIVImageStitching.h"

TIVController::TIVController() : TIVController(nullptr) {}

// The other constructors end up here. The engine thread is only stored, and teardown does not
// delete it.
TIVController::TIVController(TIVOsAL* engineThread)
    : m_pImgAnalysisInfo(nullptr),
      m_pHostContext(nullptr),
      m_nPasteLastIndex(-1),
      m_pTIVConfig(nullptr),
      m_pImgRanker(nullptr),
      m_pRoiSelector(nullptr),
      m_pRoiPlacement(nullptr),
      m_pImageStitching(nullptr),
      m_pEngineThread(engineThread),
      m_bSwapPending(false),
      m_bReplacePending(false),
      m_bAddPending(false),
      m_bDeletePending(false),
      m_bTranslatePending(false),
      m_bResizePending(false) {}

// The first two arguments are ignored.
TIVController::TIVController(const char*, int, TIVOsAL* engineThread) : TIVController(engineThread) {}

TIVController::~TIVController() { DoDeInitCollage(); }

namespace {

// Takes the pointer by reference so that the member itself becomes null. The trace is logged even
// when there was nothing to delete.
template <typename Owned>
void Release(Owned*& owned, const char* trace) {
    delete owned;
    owned = nullptr;
    TIVDebugMsgFlow("%s", trace);
}

}   // namespace

// Releases the model, then the stage objects and the configuration. The
// canvas of key 13 belongs to the host and is only forgotten with the
// configuration.
int TIVController::DoDeInitCollage() {
    TIVDebugMsgFlow("DoDeInitCollage - Enter");
    ReleaseModel();
    Release(m_pImgRanker, "dodeinit end 5");
    Release(m_pRoiSelector, "dodeinit end 4");
    Release(m_pRoiPlacement, "dodeinit end 3");
    Release(m_pImageStitching, "dodeinit end 2");
    Release(m_pTIVConfig, "dodeinit end 1");
    TIVDebugMsgFlow("dodeinit end");
    return 1;
}


// The pointer is only lent: DoDeInitCollage deletes the configuration, after which this returns
// null.
TIVConfig* TIVController::GetConfig() { return m_pTIVConfig; }

TIVROIPlacement* TIVController::GetRoiPlacementObject() { return m_pRoiPlacement; }

// Deletes only each image's paste rectangle; the images stay in their list, and the cleared
// pointer makes a second call harmless.
void TIVController::__DoCroppedRectangleCleanUp(TIVImageAnalysisInfo* info) {
    if (!info || !info->m_pImgInfoList) return;
    TIVDebugMsgFlow("__DoCroppedRectangleCleanUp start");
    for (int k = info->m_pImgInfoList->TIVGetCount() - 1; k >= 0; --k) {
        TIVImageInfoUnit* image = static_cast<TIVImageInfoUnit*>(info->m_pImgInfoList->TIVGetAtPosition(k));
        if (!image) continue;
        delete image->m_pPasteCellDimension;
        image->m_pPasteCellDimension = nullptr;
    }
    TIVDebugMsgFlow("__DoCroppedRectangleCleanUp end");
}

void TIVController::__DoRoiComponentCleanUp(TIVImageAnalysisInfo* info) {
    if (!info || !info->m_pRoiComponentList) return;
    TIVDebugMsgFlow("__DoRoiComponentCleanUp start");
    TIVCollectionUtility* components = info->m_pRoiComponentList;
    // Runs from last to first so that each remaining index stays valid as the list shrinks: 2, 1,
    // 0 for three entries.
    for (int k = components->TIVGetCount() - 1; k >= 0; --k) components->TIVRemoveAt(k);
    delete components;
    info->m_pRoiComponentList = nullptr;
    TIVDebugMsgFlow("__DoRoiComponentCleanUp end");
}

void TIVController::ReleaseModel() {
    TIVImageAnalysisInfo* info = m_pImgAnalysisInfo;
    if (!info) return;
    if (info->m_pImgInfoList) {
        TIVCollectionUtility* images = info->m_pImgInfoList;
        for (int k = images->TIVGetCount() - 1; k >= 0; --k) {
            // Must come before the removal, after which the image may no longer exist.
            DetachHostPixels(static_cast<TIVImageInfoUnit*>(images->TIVGetAtPosition(k)));
            images->TIVRemoveAt(k);
        }
        delete images;
        info->m_pImgInfoList = nullptr;
    }
    TIVDeleteList(info->m_pCellList);
    info->m_pCellList = nullptr;
    __DoRoiComponentCleanUp(info);
    // Goes last, because the lists above are reached through it.
    delete info;
    m_pImgAnalysisInfo = nullptr;
}

// The buffer object stays with the image and merely loses its pointer to the pixels, so releasing
// the image later cannot reach the host's memory through it.
void TIVController::DetachHostPixels(TIVImageInfoUnit* image) {
    if (image && image->m_pImgBuffer) image->m_pImgBuffer->SetBufferPointer(nullptr);
}
