// Steps shared by the edits: checking that a collage can be edited, putting
// images back into their recorded state, and dropping the layout before a new
// placement run.
#include "collage/TIVController.h"

#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVStringUtility.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "model/TIVRoiComponentUnit.h"

// TIVConstruct runs before the list is handed out, so a caller can insert at once; the caller owns
// the result.
TIVCollectionUtility* TIVController::NewList() {
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    return list;
}

// The path is duplicated, so the record has its own string, which DoReplaceROI later frees with
// delete[]. In DoAddImage the -1 sizes last until AttachPicture writes those of the decoded
// buffer.
TIVImageInfoUnit* TIVController::NewImageRecord(const char* path, int rotation) {
    TIVImageInfoUnit* image = new TIVImageInfoUnit();
    image->m_pRankerInfo = new TIVImgRankerImageInfo();
    image->m_pFilePath = TIVStringUtility::TIVStrdup(path);
    image->m_nImgWidth = -1;
    image->m_nImgHeight = -1;
    image->m_nRotation = rotation;
    return image;
}

// Neither `info` nor its list is tested here or in the next two accessors; the edits rely on an
// earlier check such as IsEditable.
TIVImageInfoUnit* TIVController::ImageAt(TIVImageAnalysisInfo* info, int position) {
    return static_cast<TIVImageInfoUnit*>(info->m_pImgInfoList->TIVGetAtPosition(position));
}

TIVImgWindowDimension* TIVController::CellAt(TIVImageAnalysisInfo* info, int position) {
    return static_cast<TIVImgWindowDimension*>(info->m_pCellList->TIVGetAtPosition(position));
}

TIVRoiComponentUnit* TIVController::ComponentAt(TIVImageAnalysisInfo* info, int position) {
    return static_cast<TIVRoiComponentUnit*>(info->m_pRoiComponentList->TIVGetAtPosition(position));
}

// A missing value cannot be told from a stored 0: as the output count in _RemoveNonSelectedImages,
// it would drop every image.
int TIVController::ConfigValue(e_TIVConfigParam key) const {
    const int* value = m_pTIVConfig ? static_cast<const int*>(m_pTIVConfig->GetConfig(key)) : nullptr;
    return value ? *value : 0;
}

// Reads the stored value as a bool, so a key whose value is an int belongs to ConfigValue.
bool TIVController::ConfigFlag(e_TIVConfigParam key) const {
    const bool* value = m_pTIVConfig ? static_cast<const bool*>(m_pTIVConfig->GetConfig(key)) : nullptr;
    return value && *value;
}

bool TIVController::IsEditable(TIVImageAnalysisInfo* info, int index) const {
    if (!info || !info->m_pImgInfoList || !info->m_pCellList || !info->m_pRoiComponentList) return false;
    if (!m_pRoiSelector || !m_pTIVConfig) return false;
    const int images = info->m_pImgInfoList->TIVGetCount();
    // Surplus cells or snapshots are accepted, but a shortage is not, because ResetAllToSnapshots
    // reads all three lists at each image position. With 4 images, 3 cells are refused, and so is
    // index 4.
    if (index < 0 || index >= images || info->m_pCellList->TIVGetCount() < images ||
        info->m_pRoiComponentList->TIVGetCount() < images)
        return false;
    return ComponentAt(info, index)->m_pRoiDimension && ImageAt(info, index)->m_pRankerInfo;
}

// The lists are paired by position alone. The snapshot list is not sorted here, so it must already
// be in cell order for ComponentAt to match.
void TIVController::SortIntoCells(TIVImageAnalysisInfo* info) {
    info->m_pImgInfoList->TIVSortList(TIVImageInfoUnit::ImgInfoComparator);
    info->m_pCellList->TIVSortList(TIVImgWindowDimension::TIVCellCoordinateComparator);
}

// A null source keeps the old rectangle, whereas CopyFaceList clears its target. An existing
// target is overwritten in place, so pointers to it stay valid.
void TIVController::CopyRectangle(TIVImgWindowDimension*& target, const TIVImgWindowDimension* source) {
    if (!source) return;
    if (target) {
        *target = *source;
    } else {
        target = new TIVImgWindowDimension(*source);
    }
}

// The old list is released before the copy is made, so `source` must not be the list `target`
// holds.
void TIVController::CopyFaceList(TIVCollectionUtility*& target, TIVCollectionUtility* source) {
    TIVDeleteList(target);
    target = TIVCollectionUtility::TIVDuplicateListN(source, TIV_OBJECT_IMG_WINDOW_DIMENSION);
}

void TIVController::ResetToSnapshot(TIVImageInfoUnit* image, const TIVImgWindowDimension* cell,
                                    const TIVRoiComponentUnit* component, bool withFixedFaces) {
    image->bIsAlreadyPasted = false;
    CopyRectangle(image->m_pCellDimension, cell);
    CopyRectangle(image->m_pFixedCellDimension, cell);
    // The cell is restored first, so an image without a snapshot still gets its position but keeps
    // its current ROI and faces.
    if (!component) return;
    CopyRectangle(image->m_pFinalROIDimension, component->m_pRoiDimension);
    if (!image->m_pRankerInfo) return;
    CopyFaceList(image->m_pRankerInfo->m_pFaceList, component->m_pFaceList);
    if (withFixedFaces) CopyFaceList(image->m_pRankerInfo->m_pFixedFaceList, component->m_pFixedFaceList);
}

void TIVController::ResetAllToSnapshots(TIVImageAnalysisInfo* info, bool withFixedFaces,
                                        const char* logFormat) {
    // `logFormat` must take an int and then a string, as in "%d file %s".
    for (int k = 0; k < info->m_pImgInfoList->TIVGetCount(); ++k) {
        TIVImageInfoUnit* image = ImageAt(info, k);
        TIVDebugMsgFlow(logFormat, k, image->m_pFilePath);
        ResetToSnapshot(image, CellAt(info, k), ComponentAt(info, k), withFixedFaces);
    }
}

// ROI and faces are kept, so placement can follow without another ROI selection.
void TIVController::ForgetCells(TIVImageAnalysisInfo* info) {
    for (int k = 0; k < info->m_pImgInfoList->TIVGetCount(); ++k) {
        TIVImageInfoUnit* image = static_cast<TIVImageInfoUnit*>(info->m_pImgInfoList->TIVGetAtPosition(k));
        if (!image) continue;
        image->m_bCellAssigned = false;
        image->bIsAlreadyPasted = false;
        // Pointers are nulled after the delete because CopyRectangle would write through a stale
        // cell pointer instead of allocating.
        delete image->m_pFixedCellDimension;
        image->m_pFixedCellDimension = nullptr;
        delete image->m_pPasteCellDimension;
        image->m_pPasteCellDimension = nullptr;
        delete image->m_pCellDimension;
        image->m_pCellDimension = nullptr;
    }
}
