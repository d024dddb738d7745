// The creation stages of the controller, in the order the worker runs them.
#include "collage/TIVController.h"

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVString.h"
#include "core/TIVStringUtility.h"
#include "core/TIVTimeUtility.h"
#include "core/TivInteger.h"
#include "layout/TIVROIPlacement.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TivROIInfo.h"
#include "ranking/TIVImgRanker.h"
#include "roi/TIVROISelector.h"
#include "stitching/TIVImageStitching.h"

int TIVController::DoInitCollage(TIVConfig* config) {
    m_pTIVConfig = config;
    m_pImgRanker = new TIVImgRanker();
    return m_pImgRanker->ImgRankerInit(config);
}

namespace {

// The angle of file `index`; 0 when the list is missing or shorter.
int AngleOf(TIVCollectionUtility* angles, int index) {
    TivInteger* angle = angles ? static_cast<TivInteger*>(angles->TIVGetAtPosition(index)) : nullptr;
    return angle ? angle->m_nValue : 0;
}

const char* PathOf(TIVCollectionUtility* files, int index) {
    TIVString* path = static_cast<TIVString*>(files->TIVGetAtPosition(index));
    return path ? path->m_pString : nullptr;
}

}   // namespace

int TIVController::DoCreateCollage() {
    if (!m_pTIVConfig || !m_pImgRanker) return -1;
    const double start = TIVGetTime();
    TIVCollectionUtility* files =
        static_cast<TIVCollectionUtility*>(m_pTIVConfig->GetConfig(TIV_CONFIG_FILE_LIST));
    TIVCollectionUtility* angles =
        static_cast<TIVCollectionUtility*>(m_pTIVConfig->GetConfig(TIV_CONFIG_ANGLE_LIST));
    TIVDebugMsgFlow("DoCreateCollage entered");
    const int count = files ? files->TIVGetCount() : 0;
    // A repeated create starts from a fresh model, and needs the filters that
    // the previous run's ImgRankerDeInit released.
    ReleaseModel();
    m_pImgRanker->ImgRankerInit(m_pTIVConfig);
    m_pImgAnalysisInfo = new TIVImageAnalysisInfo();
    m_pImgAnalysisInfo->SetNumImgtoProcess(count);
    m_pImgAnalysisInfo->m_pImgInfoList = NewList();
    // Inserted at the front from the last file down, so the list ends in file-list order.
    for (int i = count - 1; i >= 0; --i)
        m_pImgAnalysisInfo->m_pImgInfoList->TIVInsertItem(
            NewImageRecord(PathOf(files, i), AngleOf(angles, i)), 0);
    TIVDebugMsgFlow("Profiling: Ranker Start");
    const int ranked = m_pImgRanker->RankImages(m_pImgAnalysisInfo, m_pHostContext);
    TIVDebugMsgFlow("Profiling: Ranker end");
    m_pImgRanker->ImgRankerDeInit();
    _RemoveNonSelectedImages(m_pImgAnalysisInfo);
    TIVDebugMsgFlow("Time Profiling: Ranking = %f", TIVGetTime() - start);
    return ranked;
}

// Keeps the first N ranked images; the others are released without touching
// the host memory behind their decoded pixels.
int TIVController::_RemoveNonSelectedImages(TIVImageAnalysisInfo* info) {
    if (!info || !info->m_pImgInfoList || !m_pTIVConfig) return 1;
    TIVCollectionUtility* images = info->m_pImgInfoList;
    const int shown = ConfigValue(TIV_CONFIG_NUM_OUTPUT_IMAGES);
    for (int last = images->TIVGetCount() - 1; last >= 0 && last >= shown; --last) {
        TIVImageInfoUnit* image = static_cast<TIVImageInfoUnit*>(images->TIVGetAtPosition(last));
        if (!image) TIVDebugMsgFlow("Node is NULL");
        DetachHostPixels(image);
        images->TIVRemoveAt(last);
    }
    return 1;
}

// A failure of the selection (its workers could not be started) is reported,
// since the later stages need every shown image's ROI.
int TIVController::DoRoiSelection(TIVImageAnalysisInfo* info) {
    delete m_pRoiSelector;
    m_pRoiSelector = new TIVROISelector(m_pTIVConfig);
    const double start = TIVGetTime();
    TIVDebugMsgFlow("Profiling: ROI Selection Start");
    const int selected = m_pRoiSelector->SelectROI(info);
    TIVDebugMsgFlow("Time Profiling: ROI Selection = %f", TIVGetTime() - start);
    return selected;
}

int TIVController::DoRoiPlacement(TIVImageAnalysisInfo* info) {
    if (!info || !m_pRoiSelector) return -1;
    const double start = TIVGetTime();
    TIVDebugMsgFlow("Profiling: Placement Start");
    TIVDeleteList(info->m_pCellList);
    info->m_pCellList = NewList();
    delete m_pRoiPlacement;
    m_pRoiPlacement = new TIVROIPlacement(m_pTIVConfig);
    int result = m_pRoiPlacement->TIVRoiPlacementDoProcess(info);
    if (result != 1) {
        TIVDebugMsgException("DoRoiPlacement:TIVROIPlacementDoProcess failed %d", result);
    } else if ((result = m_pRoiSelector->TIVContentBasedCellAssignment(info, m_pRoiPlacement->m_nVCellCount,
                                                                       m_pRoiPlacement->m_nHCellCount)) != 1) {
        TIVDebugMsgException("DoRoiPlacement:TIVContentBasedCellAssignment failed %d", result);
    } else {
        m_pRoiSelector->TIVROIModifyRoiBasedOnCellStage2(info);
        __DoRoiComponentCleanUp(info);
        info->m_pRoiComponentList = m_pRoiSelector->TIVCreateRoiComponentList(info);
        result = m_pRoiSelector->TIVROISelectorModifyOverLapRegion(info);
        if (result != 1)
            TIVDebugMsgException("DoRoiPlacement:TIVROISelectorModifyOverLapRegion failed %d", result);
    }
    TIVDebugMsgFlow("Profiling: Placement end");
    TIVDebugMsgFlow("Time Profiling: Placement = %f", TIVGetTime() - start);
    return result;
}

// The stitcher is kept until the next run; the paste rectangles are released
// either way, so every later stitching needs a fresh overlap adjustment.
int TIVController::DoRoiStitching(TIVImageAnalysisInfo* info) {
    const double start = TIVGetTime();
    TIVDebugMsgFlow("Profiling: Stitching Start");
    if (m_pImageStitching) {
        TIVDebugMsgFlow("deleting previous instance");
        delete m_pImageStitching;
    }
    m_pImageStitching = new TIVImageStitching(m_pTIVConfig);
    const int result = m_pImageStitching->TIVStitchROI(info, m_pHostContext, m_nPasteLastIndex);
    m_nPasteLastIndex = -1;
    __DoCroppedRectangleCleanUp(info);
    TIVDebugMsgFlow("Profiling: Stitching end");
    TIVDebugMsgFlow("Time Profiling: Stitching = %f", TIVGetTime() - start);
    return result;
}

namespace {

// What the latest stitching drew of the image, and its kept faces in photo
// pixels; an image not stitched yet has no drawing.
void AddDrawing(TivROIInfo& record, const TIVImageInfoUnit& image) {
    if (image.m_pDrawnDimension && image.m_pSourceDimension && image.m_pVisibleDimension) {
        record.m_bDrawn = true;
        record.m_drawn = *image.m_pDrawnDimension;
        record.m_source = *image.m_pSourceDimension;
        record.m_visible = *image.m_pVisibleDimension;
    }
    const std::vector<TIVImgWindowDimension> kept = image.KeptFaces();
    if (kept.empty()) return;
    record.m_pPhotoFaceList = new TIVCollectionUtility();
    record.m_pPhotoFaceList->TIVConstruct();
    for (const TIVImgWindowDimension& face : kept) record.m_pPhotoFaceList->TIVInsertItem(new TIVImgWindowDimension(face));
}

// The placement record of one image: its assigned cell, the part of the
// decoded image shown there, its faces when it has any, and its buffer's key.
TivROIInfo* NewPlacementRecord(TIVImageInfoUnit* image) {
    int key = -1;
    if (image->m_pImgBuffer) {
        key = image->m_pImgBuffer->GetKey();
    } else {
        TIVDebugMsgFlow("CreatePlacementInfoList ImageInfo object is null");
    }
    TIVImgRankerImageInfo* ranking = image->m_pRankerInfo;
    TIVCollectionUtility* faces =
        ranking && ranking->m_nFaceScore > 0
            ? TIVCollectionUtility::TIVDuplicateListN(ranking->m_pFaceList, TIV_OBJECT_IMG_WINDOW_DIMENSION)
            : nullptr;
    TivROIInfo* record =
        new TivROIInfo(TIVStringUtility::TIVStrdup(image->m_pFilePath), image->m_pFixedCellDimension, faces,
                       image->m_pFinalROIDimension, key);
    const char* path = image->m_pFilePath ? image->m_pFilePath : "";
    TIVDebugMsgFlow("CreatePlacementInfoList  %s  x = %d y = %d  width = %d height = %d key = %d", path,
                    record->m_placement.x_pos, record->m_placement.y_pos, record->m_placement.width,
                    record->m_placement.height, key);
    TIVDebugMsgFlow("CreatePlacementInfoList roi position %s  x = %d y = %d  width = %d height = %d", path,
                    record->m_roi.x_pos, record->m_roi.y_pos, record->m_roi.width, record->m_roi.height);
    AddDrawing(*record, *image);
    return record;
}

}   // namespace

TIVCollectionUtility* TIVController::CreatePlacementInfoList(TIVImageAnalysisInfo* info) {
    TIVCollectionUtility* records = NewList();
    if (!info || !info->m_pImgInfoList) return records;
    for (int k = 0; k < info->m_pImgInfoList->TIVGetCount(); ++k) {
        TIVImageInfoUnit* image = static_cast<TIVImageInfoUnit*>(info->m_pImgInfoList->TIVGetAtPosition(k));
        if (image) records->TIVInsertItem(NewPlacementRecord(image));
    }
    return records;
}
